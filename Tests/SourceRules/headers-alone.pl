#!/usr/bin/perl
# Every header compiles on its own: a header that builds only because its includers happen to include something
# first breaks the next file that includes it alone. Each header of Core, Platform, App and Tests is parsed by itself
# (syntax only, no code) with the flags of the target it belongs to, taken from the build's compile_commands.json,
# without the precompiled prefix, which would hide a missing standard include. Runs the compilers in parallel, and
# with a cache folder parses again only the headers whose flags or included files changed since they last passed.
# Usage: headers-alone.pl <source root> <compile_commands.json> <Qt file pattern> <test double pattern> [cache]
use strict;
use warnings;
use File::Find;
use File::Path qw(make_path);
use File::Temp qw(tempdir);
use JSON::PP;
use Text::ParseWords qw(shellwords);
use POSIX qw(WNOHANG);

my ($root, $database, $qtFiles, $testDoubles, $cache) = @ARGV;
die "usage: $0 <source root> <compile_commands.json> <Qt file pattern> <test double pattern> [cache]\n"
    unless defined $testDoubles;
$qtFiles = qr/$qtFiles/;
$testDoubles = qr/$testDoubles/;
my $jobs = do { my $n = `getconf _NPROCESSORS_ONLN`; chomp $n; $n =~ /^\d+$/ ? $n : 2 };
if (defined $cache) {
    make_path($cache);
    -d $cache or die "$cache: cannot make the cache folder\n";
}

# The compiler and flags of each target, from the first file of that target in the database.
my %flags;
{
    open(my $fh, '<', $database) or die "$database: $!\n";
    local $/;
    my $entries = decode_json(<$fh>);
    close $fh;
    for my $entry (@$entries) {
        my @words = $entry->{arguments} ? @{ $entry->{arguments} } : shellwords($entry->{command});
        my $command = join(' ', @words);
        next unless $command =~ m{CMakeFiles/([^/ ]+)\.dir/};
        my $target = $1;
        next if $flags{$target};
        my @kept;
        while (@words) {
            my $word = shift @words;
            if ($word =~ /^-(o|c|MF|MT|MQ|include)$/) {
                shift @words;
                next;
            }
            next if $word =~ /^-(MD|MMD|Winvalid-pch)$/;
            push @kept, $word;
        }
        $flags{$target} = \@kept;
    }
}

# The target whose flags a header is compiled with: the library or test program its sources join.
sub targetOf {
    my ($file) = @_;
    return 'LumenvaleCore' if $file =~ m{^Core/};
    return $file =~ $testDoubles ? 'LumenvaleTestSupport' : 'LumenvalePlatform' if $file =~ m{^Platform/};
    return $file =~ $qtFiles ? 'LumenvaleQt' : 'LumenvaleApp' if $file =~ m{^App/};
    return 'LumenvaleCoreTests' if $file =~ m{^Tests/Core/};
    return 'LumenvalePlatformTests' if $file =~ m{^Tests/Platform/};
    return 'LumenvaleEndToEndTests' if $file =~ m{^Tests/App/EndToEnd/};
    return 'LumenvaleQtTests' if $file =~ m{^Tests/App/} && $file =~ $qtFiles;
    return 'LumenvaleAppTests' if $file =~ m{^Tests/App/};
    # Shared test helpers and the Qt checks: the Qt test program sees every include path the tests use.
    return 'LumenvaleQtTests' if $file =~ m{^Tests/};
    return;
}

my @headers;
find({ no_chdir => 1, wanted => sub {
    my $path = $File::Find::name;
    if (-d $path && $path =~ m{/(out|build|\.git|Fixtures)$}) {
        $File::Find::prune = 1;
        return;
    }
    return unless $path =~ /\.(hpp|h)$/;
    (my $file = $path) =~ s{^\Q$root\E/}{};
    push @headers, $file;
}}, map { "$root/$_" } grep { -d "$root/$_" } qw(Core Platform App Tests));
@headers = sort @headers;

# The cache keeps one stamp a header: the flags it passed with, then every file it included then. A header whose
# stamp has the same flags and is newer than each of those files (by a whole second, the stamp's grain) still passes.
sub stampOf {
    my ($header) = @_;
    (my $name = $header) =~ s{/}{%}g;
    return "$cache/$name.passed";
}

sub stillPasses {
    my ($stamp, $flags) = @_;
    open(my $fh, '<', $stamp) or return 0;
    chomp(my $stored = <$fh> // '');
    my @included = map { chomp; $_ } <$fh>;
    close $fh;
    return 0 unless $stored eq $flags && @included;
    my $passed = (stat $stamp)[9];
    for my $file (@included) {
        my $changed = (stat $file)[9];
        return 0 unless defined $changed && $changed < $passed;
    }
    return 1;
}

sub remember {
    my ($job) = @_;
    open(my $in, '<', $job->{depfile}) or return;
    local $/;
    my $rule = <$in> // '';
    close $in;
    $rule =~ s/\\\n/ /g;
    $rule =~ s/^[^:]*:\s*//;
    my @included = grep { $_ ne '' && $_ ne '/dev/null' } split /\s+/, $rule;
    open(my $out, '>', "$job->{stamp}.new") or return;
    print $out "$job->{flags}\n", map { "$_\n" } @included;
    close $out or return;
    rename("$job->{stamp}.new", $job->{stamp});
}

my @failures;
my %running;
my $scratch = tempdir('headers-alone.XXXXXX', TMPDIR => 1, CLEANUP => 1);
my $started = 0;

sub reap {
    my ($blocking) = @_;
    while (1) {
        my $pid = waitpid(-1, $blocking ? 0 : WNOHANG);
        return if $pid <= 0;
        my $status = $?;
        my $job = delete $running{$pid} or next;
        my $output = '';
        if (open(my $fh, '<', $job->{log})) {
            local $/;
            $output = <$fh> // '';
            close $fh;
        }
        unlink $job->{log};
        if ($status != 0) {
            push @failures, "$job->{header}: does not compile on its own\n$output";
        } elsif (defined $job->{stamp}) {
            remember($job);
        }
        unlink $job->{depfile} if defined $job->{depfile};
        return if $blocking;
    }
}

for my $header (@headers) {
    my $target = targetOf($header);
    my $command = defined $target ? $flags{$target} : undef;
    unless ($command) {
        push @failures, "$header: no compile command of " . ($target // 'any target') . " in $database";
        next;
    }
    my $flags = join(' ', @$command);
    my $stamp = defined $cache ? stampOf($header) : undef;
    next if defined $stamp && stillPasses($stamp, $flags);
    unlink $stamp if defined $stamp;
    reap(1) while keys %running >= $jobs;
    my $log = "$scratch/" . $started++;
    my $depfile = defined $stamp ? "$log.d" : undef;
    my @dependencies = defined $depfile ? ('-MD', '-MF', $depfile, '-MT', 'header') : ();
    my $pid = fork() // die "fork: $!\n";
    if ($pid == 0) {
        open(STDOUT, '>', $log) or die "$log: $!\n";
        open(STDERR, '>&', \*STDOUT) or die "stderr: $!\n";
        open(STDIN, '<', '/dev/null') or die "/dev/null: $!\n";
        exec(@$command, @dependencies, '-fsyntax-only', '-x', 'c++', '-include', "$root/$header", '/dev/null')
            or die "exec $command->[0]: $!\n";
    }
    $running{$pid} = { header => $header, log => $log, stamp => $stamp, depfile => $depfile, flags => $flags };
}
reap(1) while %running;

print "$_\n" for sort @failures;
printf "%d of %d headers do not compile on their own\n", scalar(@failures), scalar(@headers) if @failures;
exit(@failures ? 1 : 0);
