#!/usr/bin/perl
# Every header compiles on its own: a header that builds only because its includers happen to include something
# first breaks the next file that includes it alone.
#
# Each header of Core, Platform, App and Tests is parsed by itself (syntax only, one translation unit and one compiler
# a header) with the flags of the target it belongs to, taken from the build's compile_commands.json, so a name it uses
# without an include that brings it (size_t, memcpy, nlohmann::json, icu::UnicodeString, pa_sample_spec, qint64, a
# project class) is an error of the compiler's own, whatever library it comes from. Parsing the Qt, standard and JSON
# headers again for each of some 800 headers is most of the cost, so headers share precompiled prefixes, each holding
# only library headers that the header reads anyway: clang's dependency scanner lists the files each header really
# reads, and a library header joins a header's prefix only when every file it brings in is among them. A prefix
# therefore never brings a header anything it would not have alone. A library include that follows a #define in its
# file stays out of every prefix, which comes before any define.
#
# With a cache folder, a later run parses again only the headers whose flags, prefix or included files changed since
# they last passed.
# Usage: headers-alone.pl --compiler=CLANG++ [--scanner=CLANG-SCAN-DEPS] [--cache=DIR] [--built-from=DIR] [--jobs=N]
#        <source root> <compile_commands.json> <Qt file pattern> <test double pattern>
# --built-from names the source root the database was made from, when the headers are read from another one.
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use SourcePaths qw(normalize);
use Cwd qw(realpath);
use File::Find;
use File::Path qw(make_path);
use File::Temp qw(tempdir);
use Getopt::Long;
use JSON::PP;
use Text::ParseWords qw(shellwords);

my ($compiler, $scanner, $cache, $builtFrom, $jobs);
GetOptions('compiler=s' => \$compiler, 'scanner=s' => \$scanner, 'cache=s' => \$cache, 'built-from=s' => \$builtFrom,
    'jobs=i' => \$jobs) or exit 2;
my ($root, $database, $qtFiles, $testDoubles) = @ARGV;
die "usage: $0 --compiler=CLANG++ [--scanner=CLANG-SCAN-DEPS] [--cache=DIR] [--built-from=DIR] [--jobs=N] "
    . "<source root> "
    . "<compile_commands.json> <Qt file pattern> <test double pattern>\n"
    unless defined $testDoubles && defined $compiler;
die "$compiler: no such compiler; the header check parses with clang 16 (scripts/test-packages.txt)\n"
    unless -x $compiler;
$scanner //= $compiler =~ s{clang\+\+(-\d+)?$}{clang-scan-deps$1}r;
$qtFiles = qr/$qtFiles/;
$testDoubles = qr/$testDoubles/;
$jobs //= do { my $n = `getconf _NPROCESSORS_ONLN`; chomp $n; $n =~ /^\d+$/ ? $n : 2 };
if (defined $cache) {
    make_path($cache);
    -d $cache or die "$cache: cannot make the cache folder\n";
}
# The scratch folder (prefixes, objects, logs: a few hundred megabytes) lies in the cache folder when there is one, named
# for the run's process: a run killed on a time-out cannot clean up after itself, so each run removes what runs no
# longer alive left there. Stopped by a signal it can catch, a run ends its compilers and cleans up at once.
my %runningCompilers;
# Every process this run started (compilers, the scanner): they write into the scratch folder, so they end before it
# goes.
sub childProcesses {
    opendir(my $proc, '/proc') or return keys %runningCompilers;
    my @children;
    for my $pid (grep { /^\d+$/ } readdir $proc) {
        open(my $fh, '<', "/proc/$pid/stat") or next;
        my $stat = <$fh> // '';
        close $fh;
        push @children, $pid if $stat =~ /\)\s+\S+\s+(\d+)/ && $1 == $$;
    }
    closedir $proc;
    return @children;
}
for my $signal (qw(TERM INT HUP)) {
    $SIG{$signal} = sub {
        $SIG{$_} = 'IGNORE' for qw(TERM INT HUP);
        my @children = childProcesses();
        kill('TERM', @children) if @children;
        1 while waitpid(-1, 0) > 0;
        exit 128 + 15;
    };
}
my $scratch;
if (defined $cache) {
    for my $left (glob("$cache/scratch.*")) {
        my ($pid) = $left =~ m{/scratch\.(\d+)\.[^/]+$} or next;
        File::Path::remove_tree($left) if $pid != $$ && !kill(0, $pid);
    }
    $scratch = tempdir("scratch.$$.XXXXXX", DIR => $cache, CLEANUP => 1);
} else {
    $scratch = tempdir('headers-alone.XXXXXX', TMPDIR => 1, CLEANUP => 1);
}

# The flags of each target, from the first file of that target in the database, for clang and without what makes an
# object file or uses the build's own precompiled header. Warnings are the build's business (GCC, -Werror); here only
# errors count.
my %flags;
{
    open(my $fh, '<', $database) or die "$database: $!\n";
    local $/;
    my $entries = decode_json(<$fh>);
    close $fh;
    for my $entry (@$entries) {
        my @words = $entry->{arguments} ? @{ $entry->{arguments} } : shellwords($entry->{command});
        next unless join(' ', @words) =~ m{CMakeFiles/([^/ ]+)\.dir/};
        my $target = $1;
        next if $flags{$target};
        shift @words;
        my @kept;
        while (@words) {
            my $word = shift @words;
            if ($word =~ /^-(o|c|x|MF|MT|MQ|include)$/) {
                shift @words;
                next;
            }
            next if $word =~ /^-(MD|MMD|Winvalid-pch|Werror|Wno-restrict|Wno-subobject-linkage|Wno-maybe-uninitialized)$/;
            $word = "-I$root" if defined $builtFrom && $word eq "-I$builtFrom";
            push @kept, $word;
        }
        $flags{$target} = [$compiler, @kept, '-Wno-unknown-warning-option', '-ferror-limit=5'];
    }
}

# The target whose flags a header is compiled with: the library or test program its sources join.
sub targetOf { return SourcePaths::targetOf($_[0], $qtFiles, $testDoubles); }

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

sub slurp {
    my ($path) = @_;
    open(my $fh, '<', $path) or return '';
    local $/;
    my $text = <$fh> // '';
    close $fh;
    return $text;
}

# The includes a project file makes whatever the macros say (none inside #if): the project files it includes, and the
# other includes as written ("<QWidget>"), which the compiler finds outside the project. A library include that
# follows a #define of its file may be configured by it, so it never joins a prefix, which comes before any define.
# An include that follows code (a forward declaration or an extern "C" wrapper is not code) is late: a prefix that
# brought it, or what a late project include brings, before that code would hide a name used before its include, so
# it never joins the prefix of a header that reaches it only late.
my (%direct, %configured);
sub includesOf {
    my ($file) = @_;
    return $direct{$file} if $direct{$file};
    my (@project, @library, %late);
    my ($depth, $defines, $code, $comment) = (0, 0, 0, 0);
    for my $line (split /\n/, slurp("$root/$file")) {
        # Code is whatever is left of a line outside comments and directives.
        my $rest = $line;
        if ($comment) {
            next unless $rest =~ s{^.*?\*/}{};
            $comment = 0;
        }
        $rest =~ s{/\*.*?\*/}{}g;
        $comment = 1 if $rest =~ s{/\*.*$}{};
        $rest =~ s{//.*$}{};
        $code = 1 if $rest =~ /\S/ && $rest !~ /^\s*#/ && $rest !~ /^\s*(?:(?:class|struct)\s+\w+\s*;|extern\s+"C"\s*\{|\})\s*$/;
        if ($line =~ /^\s*#\s*if/) {
            $depth++;
        } elsif ($line =~ /^\s*#\s*endif/) {
            $depth--;
        } elsif ($line =~ /^\s*#\s*define\b/) {
            $defines = 1;
        } elsif ($depth == 0 && $line =~ /^\s*#\s*include\s*([<"])([^>"]+)[>"]/) {
            my ($angled, $name) = ($1 eq '<', $2);
            my $found;
            if (!$angled) {
                (my $dir = $file) =~ s{/?[^/]*$}{};
                my $beside = normalize($dir eq '' ? $name : "$dir/$name");
                $found = $beside if defined $beside && -f "$root/$beside";
            }
            my $fromRoot = normalize($name);
            $found //= $fromRoot if defined $fromRoot && -f "$root/$fromRoot";
            if (defined $found) {
                push @project, $found;
                $late{$found} = 1 if $code;
            } else {
                push @library, $angled ? "<$name>" : "\"$name\"";
                $configured{ $library[-1] } = 1 if $defines;
                $late{ $library[-1] } = 1 if $code;
            }
        }
    }
    return $direct{$file} = { project => \@project, library => \@library, late => \%late };
}

# The project files a header brings in (itself first), the library includes they make, and those of them it reaches
# only late (after code, or through a project include after code).
sub closureOf {
    my ($header) = @_;
    my (%seen, %library, %early, @files);
    my @todo = ([$header, 0]);
    while (defined(my $item = shift @todo)) {
        my ($file, $late) = @$item;
        # 2: seen on time; 1: seen only late. A file seen late is read again once it is reached on time.
        my $had = $seen{$file} // 0;
        next if $had == 2 || ($had == 1 && $late);
        $seen{$file} = $late ? 1 : 2;
        push @files, $file unless $had;
        my $includes = includesOf($file);
        for my $include (@{ $includes->{library} }) {
            $library{$include} //= $file;
            $early{$include} = 1 unless $late || $includes->{late}{$include};
        }
        push @todo, map { [$_, $late || $includes->{late}{$_} ? 1 : 0] } @{ $includes->{project} };
    }
    my %lateOnly = map { $_ => 1 } grep { !$early{$_} } keys %library;
    return (\@files, \%library, \%lateOnly);
}

my @failures;
my %group;    # flags => headers compiled with them
my %library;  # header => the library includes its project files make
my %lateOf;   # header => the library includes it reaches only late
for my $header (@headers) {
    my $target = targetOf($header);
    my $command = defined $target ? $flags{$target} : undef;
    unless ($command) {
        push @failures, "$header: no compile command of " . ($target // 'any target') . " in $database";
        next;
    }
    my (undef, $library, $lateOnly) = closureOf($header);
    $library{$header} = $library;
    $lateOf{$header} = $lateOnly;
    push @{ $group{join("\x1f", @$command)} }, $header;
}

# The cache keeps one stamp a header: its flags and prefix, then every file it included then. A header whose stamp
# has the same first line and is newer than each of those files (by a whole second, the stamp's grain) still passes.
sub stampOf {
    my ($header) = @_;
    (my $name = $header) =~ s{/}{%}g;
    return "$cache/$name.passed";
}

sub stillPasses {
    my ($stamp, $signature) = @_;
    open(my $fh, '<', $stamp) or return 0;
    chomp(my $stored = <$fh> // '');
    my @included = map { chomp; $_ } <$fh>;
    close $fh;
    return 0 unless $stored eq $signature && @included;
    my $passed = (stat $stamp)[9];
    for my $file (@included) {
        my $changed = (stat $file)[9];
        return 0 unless defined $changed && $changed < $passed;
    }
    return 1;
}

sub remember {
    my ($stamp, $signature, $depfile) = @_;
    (my $rule = slurp($depfile)) =~ s/\\\n/ /g;
    $rule =~ s/^[^:]*:\s*//;
    # The prefix itself goes with this run; its includes are in the signature.
    my @included = grep { $_ ne '' && $_ ne '/dev/null' && !m{^\Q$scratch\E/} && -f $_ } split /\s+/, $rule;
    open(my $out, '>', "$stamp.new") or return;
    print $out "$signature\n", map { "$_\n" } @included;
    close $out or return;
    rename("$stamp.new", $stamp);
}

# Runs each [key, command, log] with at most $jobs at once; returns key => exit status. `finished`, when given, is
# told each key and status as that command ends.
sub runAll {
    my ($finished, @work) = @_;
    my %status;
    my $reap = sub {
        my $pid = waitpid(-1, 0);
        return if $pid <= 0;
        my $key = delete $runningCompilers{$pid};
        return unless defined $key;
        $status{$key} = $?;
        $finished->($key, $?) if $finished;
    };
    for my $item (@work) {
        my ($key, $command, $log) = @$item;
        $reap->() while keys %runningCompilers >= $jobs;
        my $pid = fork() // die "fork: $!\n";
        if ($pid == 0) {
            open(STDOUT, '>', $log) or die "$log: $!\n";
            open(STDERR, '>&', \*STDOUT) or die "stderr: $!\n";
            open(STDIN, '<', '/dev/null') or die "/dev/null: $!\n";
            exec(@$command) or die "exec $command->[0]: $!\n";
        }
        $runningCompilers{$pid} = $key;
    }
    $reap->() while %runningCompilers;
    return %status;
}

# The headers still to parse: a header passes again without a parse while its flags and every file it read then stay
# as they were.
my (%signature, @due);
for my $key (sort keys %group) {
    for my $header (@{ $group{$key} }) {
        $signature{$header} = join(' ', split(/\x1f/, $key));
        next if defined $cache && stillPasses(stampOf($header), $signature{$header});
        unlink stampOf($header) if defined $cache;
        push @due, [$header, $key];
    }
}

# What each header to parse, and each library include such headers make, really reads: clang's dependency scanner,
# with the flags of the header's target.
sub scanReads {
    my (@items) = @_;    # [name, flags key, file to read]
    return {} unless @items;
    my @database;
    for my $index (0 .. $#items) {
        my (undef, $key, $file) = @{ $items[$index] };
        push @database, { directory => $root, file => $file,
            arguments => [split(/\x1f/, $key), '-x', 'c++', '-c', $file, '-o', "$scratch/s$index.o"] };
    }
    my $list = "$scratch/scan.json";
    open(my $out, '>', $list) or die "$list: $!\n";
    print $out encode_json(\@database);
    close $out;
    my $output = `$scanner --compilation-database=$list -j $jobs --format=make 2>/dev/null`;
    die "$scanner: cannot run it (clang-tools-16, scripts/test-packages.txt)\n" if $? == -1 || $? >> 8 == 127;
    $output =~ s/\\\n/ /g;
    my %reads;
    for my $rule (split /\n/, $output) {
        my ($index, $list) = $rule =~ m{^\Q$scratch\E/s(\d+)\.o:\s*(.*)$} or next;
        $reads{ $items[$index][0] } = { map { (realpath($_) // $_) => 1 } split ' ', $list };
    }
    return \%reads;
}

# Each header may use a prefix of library includes whose every file it reads anyway (those that fit it). Prefixes are
# chosen per set of flags, greedily: each next one is the set of fitting includes of some header that saves the most
# parsing (files a header no longer parses, less twice the files of the prefix itself: building one costs about two
# parses),
# and each header uses the largest chosen prefix that fits it.
my (%prefixOf, %prefixFiles);
{
    my (@items, %candidates);
    for my $item (@due) {
        my ($header, $key) = @$item;
        push @items, [$header, $key, "$root/$header"];
        $candidates{$key}{$_} = 1 for grep { !$configured{$_} } keys %{ $library{$header} };
    }
    my $index = 0;
    for my $key (sort keys %candidates) {
        for my $include (sort keys %{ $candidates{$key} }) {
            my $file = "$scratch/c" . $index++ . '.hpp';
            open(my $fh, '>', $file) or die "$file: $!\n";
            print $fh "#include $include\n";
            close $fh;
            push @items, ["$key\x1e$include", $key, $file];
        }
    }
    my $reads = scanReads(@items);
    my %headersOf;
    push @{ $headersOf{ $_->[1] } }, $_->[0] for @due;
    for my $key (sort keys %headersOf) {
        my @includes = grep { $reads->{"$key\x1e$_"} } sort keys %{ $candidates{$key} // {} };
        my %brings = map { $_ => [grep { !m{/c\d+\.hpp$} } keys %{ $reads->{"$key\x1e$_"} }] } @includes;
        # A header's fitting includes as a bit string over @includes.
        my %fits;
        for my $header (@{ $headersOf{$key} }) {
            my $own = $reads->{$header} or next;
            my $bits = '';
            for my $bit (0 .. $#includes) {
                next if $lateOf{$header}{ $includes[$bit] };
                vec($bits, $bit, 1) = 1 unless grep { !$own->{$_} } @{ $brings{ $includes[$bit] } };
            }
            $fits{$header} = $bits;
        }
        my %weight;
        my $weigh = sub {
            my ($bits) = @_;
            return $weight{$bits} //= do {
                my %files;
                $files{$_} = 1 for map { @{ $brings{ $includes[$_] } } } grep { vec($bits, $_, 1) } 0 .. $#includes;
                scalar keys %files;
            };
        };
        my %saved = map { $_ => 0 } keys %fits;
        my @chosen;
        my %pool = map { $_ => 1 } grep { $_ =~ /[^\0]/ } values %fits;
        while (1) {
            my ($best, $gain) = (undef, 0);
            for my $set (keys %pool) {
                my $weight = $weigh->($set);
                my $total = -2 * $weight;
                for my $header (keys %fits) {
                    next unless ($set & $fits{$header}) eq $set;
                    $total += $weight - $saved{$header} if $weight > $saved{$header};
                }
                ($best, $gain) = ($set, $total) if $total > $gain;
            }
            last unless defined $best;
            delete $pool{$best};
            push @chosen, $best;
            my $weight = $weigh->($best);
            for my $header (keys %fits) {
                next unless ($best & $fits{$header}) eq $best && $weight > $saved{$header};
                $saved{$header} = $weight;
                my $name = join("\x1f", $key, map { $includes[$_] } grep { vec($best, $_, 1) } 0 .. $#includes);
                $prefixOf{$header} = $name;
                $prefixFiles{$name} = [$key, map { $includes[$_] } grep { vec($best, $_, 1) } 0 .. $#includes];
            }
        }
    }
}

# The prefixes the headers to parse use. A prefix that does not build leaves its headers without one: slower, and
# just as strict.
my %built;
{
    my %needed = map { $_ => 1 } values %prefixOf;
    my (@work, %base);
    my $index = 0;
    for my $name (sort keys %needed) {
        my ($key, @includes) = @{ $prefixFiles{$name} };
        my $base = "$scratch/prefix" . $index++;
        open(my $fh, '>', "$base.hpp") or die "$base.hpp: $!\n";
        print $fh map { "#include $_\n" } @includes;
        close $fh;
        $base{$name} = $base;
        push @work, [$name, [split(/\x1f/, $key), '-fpch-instantiate-templates', '-x', 'c++-header', "$base.hpp",
            '-o', "$base.pch"], "$base.log"];
    }
    my %status = runAll(undef, @work);
    $built{$_} = "$base{$_}.pch" for grep { $status{$_} == 0 } keys %status;
}

my @work;
for my $index (0 .. $#due) {
    my ($header, $key) = @{ $due[$index] };
    my $prefix = $prefixOf{$header};
    my @prefix = defined $prefix && $built{$prefix} ? ('-include-pch', $built{$prefix}) : ();
    my @dependencies = defined $cache ? ('-MD', '-MF', "$scratch/h$index.d", '-MT', 'header') : ();
    push @work, [$index, [split(/\x1f/, $key), @prefix, @dependencies, '-fsyntax-only', '-x', 'c++',
        '-include', "$root/$header", '/dev/null'], "$scratch/h$index.log"];
}
# A header's stamp is written as soon as it passes: a run cut short (a time-out on a busy machine) keeps what it
# did, and the next run goes on from there.
my %status = runAll(sub {
    my ($index, $status) = @_;
    remember(stampOf($due[$index][0]), $signature{ $due[$index][0] }, "$scratch/h$index.d")
        if $status == 0 && defined $cache;
}, @work);
for my $index (0 .. $#due) {
    my $header = $due[$index][0];
    if ($status{$index} != 0) {
        my $output = slurp("$scratch/h$index.log");
        my ($first) = $output =~ /^(.*\berror:.*)$/m;
        $first //= (split /\n/, $output)[0] // "the compiler stopped with status $status{$index}";
        $output =~ s/^/    /mg;
        push @failures, "$header: does not compile on its own: $first\n$output";
    }
}

print "$_\n" for sort @failures;
if (@failures) {
    my %headers = map { /^(\S+?):/ ? ($1 => 1) : () } @failures;
    printf "%d of %d headers do not compile on their own (%d parsed, %d precompiled prefixes)\n",
        scalar(keys %headers), scalar(@headers), scalar(@due), scalar(keys %built);
    exit 1;
}
printf "%d headers compile on their own (%d parsed, %d precompiled prefixes)\n", scalar(@headers), scalar(@due),
    scalar(keys %built);
exit 0;
