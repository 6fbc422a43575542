#!/usr/bin/perl
# Keeps the libraries layered: Core includes nothing of Platform, App or Qt; Platform nothing of App or Qt; an App or
# Core folder only the floors below its own (the tables "App's floors" and "Core's floors" in docs/CONTRIBUTING.md),
# and every file of App and Core lies in a folder of its table. An include counts however it is written: angled or
# quoted, from the repository root or relative to the including file. Qt only in the Qt library's files (and the
# program entry, which starts the application); the product none of the test doubles or of Tests/. The file patterns
# come from CMakeLists.txt, so this check and the build always agree on which file belongs where. Prints each
# offending include as file:line with the rule it breaks.
use strict;
use warnings;
use File::Find;

my ($root, $qtFiles, $testDoubles) = @ARGV;
die "usage: $0 <source root> <Qt file pattern> <test double pattern>\n" unless defined $testDoubles;
$qtFiles = qr/$qtFiles/;
$testDoubles = qr/$testDoubles/;

# The floors of App's and of Core's folders, read from the tables a newcomer reads too ("## App's floors",
# "## Core's floors"): layer => folder name => floor ("main.cpp" stands for the file at App's root).
my %floor;
{
    my $table = "$root/docs/CONTRIBUTING.md";
    open(my $fh, '<', $table) or die "$table: $!\n";
    my $layer;
    while (my $line = <$fh>) {
        if ($line =~ /^## /) {
            $layer = $line =~ /^## (App|Core)'s floors/ ? $1 : undef;
            next;
        }
        next unless defined $layer && $line =~ /^\|\s*(\d+)\s*\|\s*([^|]+?)\s*\|/;
        my $rank = $1;
        $floor{$layer}{$_} = $rank for split /\s*,\s*/, $2;
    }
    close $fh;
    for my $layer (qw(App Core)) {
        die "$table: no table of $layer\'s floors\n" unless $floor{$layer};
    }
}

# The layer and floor folder of a path: its first folder below App/ or Core/ (for a file at App's root, its name).
sub floorFolder {
    my ($path) = @_;
    return ($1, $2) if $path =~ m{^(App|Core)/([^/]+)/};
    return ($1, $2) if $path =~ m{^(App|Core)/([^/]+)$};
    return;
}

# A path with its "." and ".." steps taken; nothing when it climbs out of the tree.
sub normalize {
    my ($path) = @_;
    my @parts;
    for my $part (split m{/+}, $path) {
        next if $part eq '' || $part eq '.';
        if ($part eq '..') {
            return unless @parts;
            pop @parts;
            next;
        }
        push @parts, $part;
    }
    return join('/', @parts);
}

# The project file an include names, as the compiler finds it: a quoted include beside the including file first, then
# from the repository root, which is on every include path. A path into the project's folders counts even when the
# file is missing, so a misspelt include cannot slip past the rules. Nothing for a system or library header.
sub resolve {
    my ($file, $header, $angled) = @_;
    if (!$angled) {
        (my $dir = $file) =~ s{/?[^/]*$}{};
        my $beside = normalize($dir eq '' ? $header : "$dir/$header");
        return $beside if defined $beside && -f "$root/$beside";
    }
    my $fromRoot = normalize($header);
    return unless defined $fromRoot;
    return $fromRoot if -f "$root/$fromRoot" || $fromRoot =~ m{^(Core|Platform|App|Tests)/};
    return;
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

# The rule a file's place breaks, or nothing: every file of App and Core lies in a folder of its layer's table.
sub unplaced {
    my ($file) = @_;
    my ($layer, $folder) = floorFolder($file) or return;
    return if exists $floor{$layer}{$folder};
    return "$layer/$folder is not in the table of $layer\'s floors (docs/CONTRIBUTING.md)";
}

# The rule an include breaks, or nothing. $header is the project file it resolves to, or the name as written when it
# names no project file.
sub violation {
    my ($file, $header, $inProject) = @_;
    if (!$inProject) {
        return unless isQtHeader($header);
        return 'Core never includes Qt' if $file =~ m{^Core/};
        return 'Platform never includes Qt' if $file =~ m{^Platform/};
        return 'Qt belongs in the Qt library\'s files (named Qt*, or in a Views folder)' unless mayUseQt($file);
        return;
    }
    return 'Core includes nothing of Platform, App or Tests' if $file =~ m{^Core/} && $header =~ m{^(Platform|App|Tests)/};
    return 'Platform includes nothing of App or Tests' if $file =~ m{^Platform/} && $header =~ m{^(App|Tests)/};
    my ($layer, $from) = floorFolder($file);
    my ($toLayer, $to) = floorFolder($header);
    if (defined $layer && defined $toLayer && $layer eq $toLayer) {
        my $floors = $floor{$layer};
        return "$layer/$to is not in the table of $layer\'s floors (docs/CONTRIBUTING.md)" unless exists $floors->{$to};
        if (exists $floors->{$from} && $from ne $to) {
            return "$layer/$from (floor $floors->{$from}) and $layer/$to share a floor and never include each other"
                if $floors->{$to} == $floors->{$from};
            return "$layer/$from (floor $floors->{$from}) includes only lower floors, "
                . "not $layer/$to (floor $floors->{$to})"
                if $floors->{$to} > $floors->{$from};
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
    if (my $rule = unplaced($file)) {
        push @hits, "$file: $rule";
    }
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
        my $resolved = resolve($file, $header, $angled);
        my $rule = violation($file, $resolved // $header, defined $resolved) or next;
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
