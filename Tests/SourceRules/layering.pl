#!/usr/bin/perl
# Keeps the libraries layered: Core includes nothing of Platform, App or Qt; Platform nothing of App or Qt; an App
# folder only the floors below its own (the table "App's floors" in docs/CONTRIBUTING.md); Qt only in the Qt
# library's files (and the program entry, which starts the application); the product none of the test doubles or of
# Tests/. The file patterns come from CMakeLists.txt, so this check and the build always agree on which file belongs
# where. Prints each offending include as file:line with the rule it breaks.
use strict;
use warnings;
use File::Find;

my ($root, $qtFiles, $testDoubles) = @ARGV;
die "usage: $0 <source root> <Qt file pattern> <test double pattern>\n" unless defined $testDoubles;
$qtFiles = qr/$qtFiles/;
$testDoubles = qr/$testDoubles/;

# App's floors, read from the one table a newcomer reads too: folder name => floor ("main.cpp" stands for App's root).
my %floor;
{
    my $table = "$root/docs/CONTRIBUTING.md";
    open(my $fh, '<', $table) or die "$table: $!\n";
    my $inFloors = 0;
    while (my $line = <$fh>) {
        if ($line =~ /^## /) {
            $inFloors = $line =~ /^## App's floors/;
            next;
        }
        next unless $inFloors && $line =~ /^\|\s*(\d+)\s*\|\s*([^|]+?)\s*\|/;
        my $rank = $1;
        $floor{$_} = $rank for split /\s*,\s*/, $2;
    }
    close $fh;
    die "$table: no table of App's floors\n" unless %floor;
}

# The floor folder of an App path: its first folder below App/, or "main.cpp" for a file at App's root.
sub appFolder {
    my ($path) = @_;
    return $1 if $path =~ m{^App/([^/]+)/};
    return 'main.cpp';
}

# Includes that break a rule today and are about to go, each with the reason. An entry that no longer matches is
# reported too, so the list cannot outlive its reason.
my %allowed = (
);

sub isQtHeader {
    my ($header) = @_;
    return $header =~ m{^Q[A-Za-z]} || $header =~ m{^q\w+\.h$};
}

sub mayUseQt {
    my ($file) = @_;
    return 1 if $file eq 'App/main.cpp';
    # The checks of the Qt library under a real X server and the benches that start the windowed application or draw
    # its windows and views: all link the Qt library (Tests/CMakeLists.txt, bench/CMakeLists.txt).
    return 1 if $file =~ m{^Tests/Qt/};
    # The end-to-end tests run the whole windowed application (their own program, linking the Qt library).
    return 1 if $file =~ m{^Tests/App/EndToEnd/};
    my %qtBenches = map { ("bench/$_.cpp" => 1) } qw(AppStartupBench HistoryWindowBench SettingsWindowBench
        DiagnosticsStorageBench HistoryTranscriptBench VocabularyPaneBench WordStatsPanelBench
        ScreenshotCaptureBench SubtitleCaptionsBench);
    return 1 if $qtBenches{$file};
    return $file =~ m{^(App|Tests/App)/} && $file =~ $qtFiles;
}

sub isProduct {
    my ($file) = @_;
    return $file =~ m{^(Core|Platform|App)/} && $file !~ $testDoubles;
}

# The rule an include breaks, or nothing.
sub violation {
    my ($file, $header, $angled) = @_;
    if ($angled) {
        return unless isQtHeader($header);
        return 'Core never includes Qt' if $file =~ m{^Core/};
        return 'Platform never includes Qt' if $file =~ m{^Platform/};
        return 'Qt belongs in the Qt library\'s files (named Qt*, or in a Views folder)' unless mayUseQt($file);
        return;
    }
    return 'Core includes nothing of Platform, App or Tests' if $file =~ m{^Core/} && $header =~ m{^(Platform|App|Tests)/};
    return 'Platform includes nothing of App or Tests' if $file =~ m{^Platform/} && $header =~ m{^(App|Tests)/};
    if ($file =~ m{^App/} && $header =~ m{^App/}) {
        my ($from, $to) = (appFolder($file), appFolder($header));
        return "App/$from is not in the table of App's floors (docs/CONTRIBUTING.md)" unless exists $floor{$from};
        return "App/$to is not in the table of App's floors (docs/CONTRIBUTING.md)" unless exists $floor{$to};
        if ($from ne $to) {
            return "App/$from (floor $floor{$from}) and App/$to share a floor and never include each other"
                if $floor{$to} == $floor{$from};
            return "App/$from (floor $floor{$from}) includes only lower floors, not App/$to (floor $floor{$to})"
                if $floor{$to} > $floor{$from};
        }
    }
    return 'product code includes no test double' if isProduct($file) && $header =~ $testDoubles;
    return 'product code includes nothing of Tests' if isProduct($file) && $header =~ m{^Tests/};
    return 'the Qt-free App library includes nothing of the Qt library'
        if $file =~ m{^App/} && !mayUseQt($file) && $header =~ m{^App/} && $header =~ $qtFiles;
    return;
}

my @hits;
find({ no_chdir => 1, wanted => sub {
    my $path = $File::Find::name;
    if (-d $path && $path =~ m{/(out|build|\.git)$}) {
        $File::Find::prune = 1;
        return;
    }
    return unless $path =~ /\.(cpp|hpp|h)$/;
    (my $file = $path) =~ s{^\Q$root\E/}{};
    open(my $fh, '<', $path) or die "$path: $!\n";
    my $inComment = 0;
    while (my $line = <$fh>) {
        if ($inComment) {
            next unless $line =~ s{^.*?\*/}{};
            $inComment = 0;
        }
        $line =~ s{/\*.*?\*/}{}g;
        $inComment = 1 if $line =~ s{/\*.*$}{};
        next unless $line =~ m{^\s*#\s*include\s*([<"])([^>"]+)[>"]};
        my ($angled, $header) = ($1 eq '<', $2);
        my $rule = violation($file, $header, $angled) or next;
        my $key = "$file -> $header";
        if (exists $allowed{$key}) {
            $allowed{$key} = 1;
            next;
        }
        push @hits, "$file:$.: includes $header: $rule";
    }
    close $fh;
}}, map { "$root/$_" } grep { -d "$root/$_" } qw(Core Platform App Tests bench));

for my $key (sort keys %allowed) {
    push @hits, "Tests/SourceRules/layering.pl: the allowed include $key no longer occurs; remove it from the list"
        unless $allowed{$key};
}
print "$_\n" for @hits;
exit(@hits ? 1 : 0);
