#!/usr/bin/perl
# Every header compiles on its own: a header that builds only because its includers happen to include something
# first breaks the next file that includes it alone. Two checks, both cheap enough for every test run:
#
# 1. Each header of Core, Platform, App and Tests is parsed by itself (syntax only, one translation unit and one
#    compiler a header) with the flags of the target it belongs to, taken from the build's compile_commands.json.
#    Parsing the Qt, standard and JSON headers again for each of some 800 headers would cost half an hour of
#    compiler time, so clang parses them, with one precompiled prefix a set of flags holding every library header
#    (any include that names no project file) that the headers of that set include; clang loads a precompiled
#    header lazily. The project's own headers are never in the prefix, so a missing project include and a project
#    class that is only declared where it must be complete stay errors. A library include that follows a #define in
#    its file stays out of the prefix, which comes before any define.
# 2. The prefix would hide a missing library include, so each header's own text is read for the library names it
#    uses, against the files its includes bring in (following the library headers' own includes, every branch of
#    every #if): a Qt class (one Qt ships a header of that name for) held whole needs that header among them, one
#    used only through a pointer, a reference or a smart pointer a declaration ahead; a std:: name needs one of the
#    standard headers that declare it (the table below). Names used without std:: (size_t, memcpy) and other
#    libraries' names are not read.
#
# With a cache folder, a later run parses again only the headers whose flags, prefix or included files changed since
# they last passed.
# Usage: headers-alone.pl --compiler=CLANG++ [--cache=DIR] [--built-from=DIR] [--jobs=N]
#        <source root> <compile_commands.json> <Qt file pattern> <test double pattern>
# --built-from names the source root the database was made from, when the headers are read from another one.
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use SourcePaths qw(normalize);
use File::Basename qw(dirname);
use File::Find;
use File::Path qw(make_path);
use File::Temp qw(tempdir);
use Getopt::Long;
use JSON::PP;
use Text::ParseWords qw(shellwords);

my ($compiler, $cache, $builtFrom, $jobs);
GetOptions('compiler=s' => \$compiler, 'cache=s' => \$cache, 'built-from=s' => \$builtFrom, 'jobs=i' => \$jobs)
    or exit 2;
my ($root, $database, $qtFiles, $testDoubles) = @ARGV;
die "usage: $0 --compiler=CLANG++ [--cache=DIR] [--built-from=DIR] [--jobs=N] <source root> "
    . "<compile_commands.json> <Qt file pattern> <test double pattern>\n"
    unless defined $testDoubles && defined $compiler;
die "$compiler: no such compiler; the header check parses with clang 16 (scripts/debian-packages.txt)\n"
    unless -x $compiler;
$qtFiles = qr/$qtFiles/;
$testDoubles = qr/$testDoubles/;
$jobs //= do { my $n = `getconf _NPROCESSORS_ONLN`; chomp $n; $n =~ /^\d+$/ ? $n : 2 };
if (defined $cache) {
    make_path($cache);
    -d $cache or die "$cache: cannot make the cache folder\n";
}
my $scratch = tempdir('headers-alone.XXXXXX', TMPDIR => 1, CLEANUP => 1);

# The standard headers that declare each std:: name the project uses; a name missing here is reported, so the table
# grows with the code. A nested name counts by its first part (std::chrono::seconds by chrono).
my %standardHeaders;
{
    my %declares = (
        algorithm => 'min max clamp sort find find_if count_if any_of all_of none_of transform equal swap',
        any => 'any any_cast',
        array => 'array',
        atomic => 'atomic memory_order_acquire memory_order_relaxed memory_order_release memory_order_seq_cst',
        chrono => 'chrono',
        cmath => 'sin cos pow floor ceil lround llround isnan isfinite abs sqrt round',
        compare => 'strong_ordering weak_ordering partial_ordering',
        concepts => 'same_as integral signed_integral unsigned_integral invocable constructible_from',
        condition_variable => 'condition_variable',
        coroutine => 'coroutine_handle suspend_always suspend_never noop_coroutine',
        cctype => 'tolower toupper isalpha isdigit isspace',
        cstddef => 'size_t ptrdiff_t byte',
        cstdint => 'int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t',
        cstdio => 'size_t snprintf',
        cstdlib => 'size_t getenv abs',
        cstring => 'size_t memcpy memcmp strncpy strlen',
        deque => 'deque erase_if',
        exception => 'exception exception_ptr current_exception rethrow_exception',
        filesystem => 'filesystem',
        fstream => 'ifstream ofstream fstream',
        functional => 'function less hash invoke',
        initializer_list => 'initializer_list',
        ios => 'ios streamsize',
        istream => 'ios',
        iterator => 'istreambuf_iterator random_access_iterator_tag',
        limits => 'numeric_limits',
        list => 'list',
        map => 'map multimap erase_if',
        memory => 'shared_ptr unique_ptr weak_ptr make_shared make_unique enable_shared_from_this',
        mutex => 'mutex lock_guard unique_lock once_flag call_once',
        numbers => 'numbers',
        optional => 'optional nullopt',
        ostream => 'ostream ios',
        iosfwd => 'ostream istream ios',
        regex => 'regex smatch regex_search regex_match',
        set => 'set multiset erase_if',
        source_location => 'source_location',
        span => 'span',
        sstream => 'istringstream ostringstream stringstream ios',
        stdexcept => 'runtime_error logic_error invalid_argument out_of_range',
        stop_token => 'stop_token stop_source',
        string => 'string to_string stoi stol getline erase_if',
        string_view => 'string_view',
        system_error => 'error_code errc generic_category make_error_code system_error',
        thread => 'thread this_thread',
        tuple => 'tuple apply',
        type_traits => 'type_identity type_identity_t is_same_v is_void_v is_invocable_v is_base_of_v is_arithmetic_v '
            . 'decay_t invoke_result_t enable_if_t',
        unordered_map => 'unordered_map erase_if',
        unordered_set => 'unordered_set erase_if',
        utility => 'move forward exchange pair as_const in_range swap',
        variant => 'variant get get_if holds_alternative monostate visit',
        vector => 'vector erase_if',
    );
    for my $header (keys %declares) {
        push @{ $standardHeaders{$_} }, "<$header>" for split ' ', $declares{$header};
    }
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

# A file's text without comments, string and character literals.
sub code {
    my ($text) = @_;
    $text =~ s{//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'}{ }gs;
    return $text;
}

# The includes a project file makes whatever the macros say (none inside #if): the project files it includes, and the
# other includes as written ("<QWidget>"), which the compiler finds outside the project. A library include that
# follows a #define of its file may be configured by it, so it never joins a prefix, which comes before any define.
my (%direct, %configured);
sub includesOf {
    my ($file) = @_;
    return $direct{$file} if $direct{$file};
    my (@project, @library);
    my ($depth, $defines) = (0, 0);
    for my $line (split /\n/, slurp("$root/$file")) {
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
            } else {
                push @library, $angled ? "<$name>" : "\"$name\"";
                $configured{ $library[-1] } = 1 if $defines;
            }
        }
    }
    return $direct{$file} = { project => \@project, library => \@library };
}

# The project files a header brings in (itself first) and the library includes they make.
sub closureOf {
    my ($header) = @_;
    my (%seen, %library, @files);
    my @todo = ($header);
    while (defined(my $file = shift @todo)) {
        next if $seen{$file}++;
        push @files, $file;
        my $includes = includesOf($file);
        $library{$_} //= $file for @{ $includes->{library} };
        push @todo, @{ $includes->{project} };
    }
    return (\@files, \%library);
}

# Library headers, followed through their own includes (every branch of every #if) on a set of flags' search path.
# A file is a bit in a string.
my (%fileId, @filePath, %libraryIncludes, %declaredIn);
sub fileBit {
    my ($path) = @_;
    return $fileId{$path} //= do { push @filePath, $path; $#filePath };
}

my @systemDirs = do {
    my $listing = `$compiler -E -x c++ -std=c++20 -v /dev/null 2>&1 >/dev/null`;
    $listing =~ /search starts here:\n(.*?)End of search list/s ? map { normalize($_) } $1 =~ /^ (\S+)$/mg : ();
};

sub searchPath {
    my ($command) = @_;
    my @dirs;
    for my $index (1 .. $#$command) {
        my $word = $command->[$index];
        if ($word =~ /^-(?:I|isystem)(.+)$/) {
            push @dirs, normalize($1);
        } elsif ($word =~ /^-(?:I|isystem)$/ && $index < $#$command) {
            push @dirs, normalize($command->[$index + 1]);
        }
    }
    return [@dirs, @systemDirs];
}

my %found;
sub findLibraryHeader {
    my ($spelled, $from, $path) = @_;
    my ($quoted, $name) = $spelled =~ /^(["<])(.*)[">]$/ or return;
    return "$from/$name" if $quoted eq '"' && defined $from && -f "$from/$name";
    my $key = join("\n", $name, @$path);
    return $found{$key} if exists $found{$key};
    for my $dir (@$path) {
        return $found{$key} = normalize("$dir/$name") if -f "$dir/$name";
    }
    return $found{$key} = undef;
}

# The bits of every file a library include brings in on a search path, and the classes those files declare.
my %reach;
sub reachOf {
    my ($spelled, $path) = @_;
    my $key = join("\n", $spelled, @$path);
    return $reach{$key} if defined $reach{$key};
    my $start = findLibraryHeader($spelled, undef, $path);
    my $bits = '';
    my @todo = defined $start ? ($start) : ();
    while (defined(my $file = shift @todo)) {
        my $id = fileBit($file);
        next if vec($bits, $id, 1);
        vec($bits, $id, 1) = 1;
        $libraryIncludes{$file} //= do {
            my $text = slurp($file);
            my $code = code($text);
            $declaredIn{$1}{$id} = 1 while $code =~ /\b(?:class|struct)\s+(?:Q_\w+\s+)?(Q[A-Z]\w*)\s*[;:{]/g;
            [$text =~ /^\s*#\s*include(?:_next)?\s*([<"][^>"]+[>"])/mg];
        };
        for my $include (@{ $libraryIncludes{$file} }) {
            my $found = findLibraryHeader($include, dirname($file), $path);
            push @todo, $found if defined $found;
        }
    }
    return $reach{$key} = $bits;
}
sub has { my ($bits, $path) = @_; return defined $fileId{$path} && vec($bits, $fileId{$path}, 1); }

# Qt class name => the file its header of that name includes, on a search path.
my %qtClassFile;
sub qtClassFile {
    my ($class, $path) = @_;
    my $key = join("\n", $class, @$path);
    return $qtClassFile{$key} if exists $qtClassFile{$key};
    for my $dir (@$path) {
        next unless $dir =~ m{/qt\d/Qt\w+$} && -f "$dir/$class";
        my ($include) = slurp("$dir/$class") =~ /#\s*include\s*"([^"]+)"/;
        return $qtClassFile{$key} = defined $include ? normalize("$dir/$include") : undef;
    }
    return $qtClassFile{$key} = undef;
}

# The Qt classes a project file declares ahead (class QPaintEvent;).
my %qtDeclarations;
sub qtDeclarationsOf {
    my ($file) = @_;
    return $qtDeclarations{$file} //= do {
        my $code = code(slurp("$root/$file"));
        my %declared;
        $declared{$1} = 1 while $code =~ /\b(?:class|struct)\s+(Q[A-Z]\w*)\s*;/g;
        \%declared;
    };
}

my @failures;
my %group;    # flags => headers compiled with them
my %library;  # header => its library includes
for my $header (@headers) {
    my $target = targetOf($header);
    my $command = defined $target ? $flags{$target} : undef;
    unless ($command) {
        push @failures, "$header: no compile command of " . ($target // 'any target') . " in $database";
        next;
    }
    my ($files, $library) = closureOf($header);
    $library{$header} = $library;
    push @{ $group{join("\x1f", @$command)} }, $header;

    # The library names its own text uses, against what its includes bring in.
    my $path = searchPath($command);
    my $brought = '';
    $brought |= reachOf($_, $path) for keys %$library;
    my %projectDeclares = map { %{ qtDeclarationsOf($_) } } @$files;
    my $own = code(slurp("$root/$header"));
    my (%missing, %reported);
    while ($own =~ /\bstd::(\w+)/g) {
        my $name = $1;
        next if $reported{"std::$name"}++;
        my $declaring = $standardHeaders{$name};
        unless ($declaring) {
            $missing{"std::$name"} = "std::$name is not in the table of standard names of $0; add the headers that "
                . 'declare it';
            next;
        }
        next if grep { $library->{$_} } @$declaring;
        next if grep { my $file = findLibraryHeader($_, undef, $path); defined $file && has($brought, $file) }
            @$declaring;
        $missing{"std::$name"} = "uses std::$name but includes none of " . join(' ', @$declaring);
    }
    my %complete;
    while ($own =~ /(\b(?:class|struct)\s+|\b(?:QPointer|QScopedPointer|unique_ptr|shared_ptr|weak_ptr)\s*<\s*)?\b(Q[A-Z]\w*)\b(\s*[*&])?/g) {
        my ($declaration, $class, $indirect) = ($1, $2, $3);
        $complete{$class} //= 0;
        $complete{$class} = 1 unless $declaration || $indirect;
    }
    for my $class (sort keys %complete) {
        my $file = qtClassFile($class, $path) or next;
        next if has($brought, $file);
        # Through a pointer, a reference or a smart pointer only, a declaration ahead is enough.
        unless ($complete{$class}) {
            next if $projectDeclares{$class} || grep { vec($brought, $_, 1) } keys %{ $declaredIn{$class} // {} };
        }
        $missing{$class} = "uses $class but does not include <$class>"
            . ($complete{$class} ? ' (needed whole, not only through a pointer)' : '');
    }
    push @failures, map { "$header: does not name its own includes: $missing{$_}" } sort keys %missing;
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

# Runs each [key, command, log] with at most $jobs at once; returns key => exit status.
sub runAll {
    my (@work) = @_;
    my (%running, %status);
    my $reap = sub {
        my $pid = waitpid(-1, 0);
        return if $pid <= 0;
        my $key = delete $running{$pid};
        $status{$key} = $? if defined $key;
    };
    for my $item (@work) {
        my ($key, $command, $log) = @$item;
        $reap->() while keys %running >= $jobs;
        my $pid = fork() // die "fork: $!\n";
        if ($pid == 0) {
            open(STDOUT, '>', $log) or die "$log: $!\n";
            open(STDERR, '>&', \*STDOUT) or die "stderr: $!\n";
            open(STDIN, '<', '/dev/null') or die "/dev/null: $!\n";
            exec(@$command) or die "exec $command->[0]: $!\n";
        }
        $running{$pid} = $key;
    }
    $reap->() while %running;
    return %status;
}

# One prefix a set of flags: every library include its headers make, in a fixed order.
my (%prefix, %signature, @due);
for my $key (sort keys %group) {
    my %names = map { $configured{$_} ? () : ($_ => 1) } map { keys %{ $library{$_} } } @{ $group{$key} };
    $prefix{$key} = [sort keys %names];
    for my $header (@{ $group{$key} }) {
        $signature{$header} = join(' ', split(/\x1f/, $key), @{ $prefix{$key} });
        next if defined $cache && stillPasses(stampOf($header), $signature{$header});
        unlink stampOf($header) if defined $cache;
        push @due, [$header, $key];
    }
}

# Only the prefixes a header still to parse uses are built. A prefix that does not build leaves its headers without
# one: slower, and just as strict.
my %built;
{
    my %needed = map { $_->[1] => 1 } @due;
    my (@work, %base);
    my $index = 0;
    for my $key (sort keys %needed) {
        next unless @{ $prefix{$key} };
        my $base = "$scratch/prefix" . $index++;
        open(my $fh, '>', "$base.hpp") or die "$base.hpp: $!\n";
        print $fh map { "#include $_\n" } @{ $prefix{$key} };
        close $fh;
        $base{$key} = $base;
        push @work, [$key, [split(/\x1f/, $key), '-fpch-instantiate-templates', '-x', 'c++-header', "$base.hpp",
            '-o', "$base.pch"], "$base.log"];
    }
    my %status = runAll(@work);
    $built{$_} = "$base{$_}.pch" for grep { $status{$_} == 0 } keys %status;
}

my @work;
for my $index (0 .. $#due) {
    my ($header, $key) = @{ $due[$index] };
    my @prefix = $built{$key} ? ('-include-pch', $built{$key}) : ();
    my @dependencies = defined $cache ? ('-MD', '-MF', "$scratch/h$index.d", '-MT', 'header') : ();
    push @work, [$index, [split(/\x1f/, $key), @prefix, @dependencies, '-fsyntax-only', '-x', 'c++',
        '-include', "$root/$header", '/dev/null'], "$scratch/h$index.log"];
}
my %status = runAll(@work);
for my $index (0 .. $#due) {
    my $header = $due[$index][0];
    if ($status{$index} != 0) {
        my $output = slurp("$scratch/h$index.log");
        my ($first) = $output =~ /^(.*\berror:.*)$/m;
        $first //= (split /\n/, $output)[0] // "the compiler stopped with status $status{$index}";
        $output =~ s/^/    /mg;
        push @failures, "$header: does not compile on its own: $first\n$output";
    } elsif (defined $cache) {
        remember(stampOf($header), $signature{$header}, "$scratch/h$index.d");
    }
}

print "$_\n" for sort @failures;
if (@failures) {
    my %headers = map { /^(\S+?):/ ? ($1 => 1) : () } @failures;
    printf "%d of %d headers do not compile on their own\n", scalar(keys %headers), scalar(@headers);
    exit 1;
}
printf "%d headers compile on their own (%d parsed, %d precompiled prefixes)\n", scalar(@headers), scalar(@due),
    scalar(keys %built);
exit 0;
