#!/usr/bin/perl
# Keeps the libraries layered, judged by what the compiler really reads and what the build really links, never by the
# text of include lines: however an include is written (a macro, a digraph, a continued line, a folder the build adds,
# a link), the file it reaches counts.
#
# 1. Every C++ file of Core, Platform, App, Tests, bench, fuzz and tools, and any other a target compiles, is handed
#    to clang's dependency scanner (clang-scan-deps, the compiler's own preprocessor) with the flags of the target it
#    is built in, taken from the build's compile_commands.json, and every include folder of the build after them.
#    What a target forces into each unit (-include, a precompiled prefix) is read as a file of that target. Each
#    file reached is resolved through symbolic links to where it really lies.
# 2. A file may reach only what its place allows: Core nothing of Platform, App or Qt; Platform nothing of App or Qt;
#    the product none of the test doubles and nothing of Tests, bench, fuzz or tools; the Qt-free App library none of
#    the Qt files; an App, Core or Platform folder only its own folder and the floors below it (the tables of
#    docs/CONTRIBUTING.md); a file of a test program, bench, fuzz harness or tool only what its program links (from
#    what CMake resolved, lumenvale-targets.tsv), and Qt only where its program links Qt; a test of Core or Platform
#    only that layer, whatever its program links. Every file of App, Core and Platform lies in a
#    folder of its table. Inside every folder with sub-folders the sub-folders and the folder's top reach one
#    another in one direction only.
# 3. Each file reached that the place forbids is blamed on the deepest file on the way that may not reach it, so one
#    wrong include is reported once, at the file that makes it, with the line that names it.
# 4. The libraries link only the layers below them and compile only files of their own layer, and a layer's tests
#    link only what the layer may use, judged by what the build does (build.ninja): each object by the sources it
#    was compiled from, each archive by its objects, each link line with its options, each static library a library
#    waits for by what it holds, whatever CMake's account of the targets says.
# 5. What the build made is traced: a copy configure_file made stands for the file it copies, and a source the build
#    made (moc's, a file(WRITE)) is a file of the target compiling it. Each unity unit is read whole as well, so an
#    include one of its files switches on for the next is blamed at the file making it.
# 6. Where the build tree holds ninja's record of what each compiled unit read, every project file it names must be
#    among what the scan found for that unit, so the scan and the build cannot disagree.
# The file patterns come from CMakeLists.txt, so this check and the build agree on which file belongs where.
# Usage: layering.pl [--scanner=CLANG-SCAN-DEPS] [--jobs=N] <source root> <build tree> <Qt file pattern>
#        <test double pattern>
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use SourcePaths qw(normalize targetOf compileCommands);
use Cwd qw(realpath);
use File::Find;
use File::Temp qw(tempdir);
use Getopt::Long;
use JSON::PP;

my ($scanner, $jobs) = ('clang-scan-deps-16', 2);
GetOptions('scanner=s' => \$scanner, 'jobs=i' => \$jobs) or exit 2;
my ($root, $build, $qtFiles, $testDoubles) = @ARGV;
die "usage: $0 [--scanner=CLANG-SCAN-DEPS] [--jobs=N] <source root> <build tree> <Qt file pattern> "
    . "<test double pattern>\n" unless defined $testDoubles;
$root = realpath($root) // die "$ARGV[0]: no such folder\n";
$build = realpath($build) // die "$ARGV[1]: no such folder\n";
$qtFiles = qr/$qtFiles/;
$testDoubles = qr/$testDoubles/;
my $scratch = tempdir('layering.XXXXXX', TMPDIR => 1, CLEANUP => 1);
my @hits;

# ---- The floors of App's, Core's and Platform's folders, read from the tables a newcomer reads too.
my %floor;
{
    my $table = "$root/docs/CONTRIBUTING.md";
    open(my $fh, '<', $table) or die "$table: $!\n";
    my $layer;
    while (my $line = <$fh>) {
        if ($line =~ /^## /) {
            $layer = $line =~ /^## (App|Core|Platform)'s floors/ ? $1 : undef;
            next;
        }
        next unless defined $layer && $line =~ /^\|\s*(\d+)\s*\|\s*([^|]+?)\s*\|/;
        my $rank = $1;
        $floor{$layer}{$_} = $rank for split /\s*,\s*/, $2;
    }
    close $fh;
    for my $layer (qw(App Core Platform)) {
        die "$table: no table of $layer\'s floors\n" unless $floor{$layer};
    }
}

# ---- What the build links: the project's libraries by rank, and each target's project libraries and Qt.
my %rank = (LumenvaleFuzzSupport => 0, LumenvaleCore => 1, LumenvalePlatform => 2, LumenvaleTestSupport => 3,
    LumenvaleApp => 4, LumenvaleQt => 5, lumenvale => 6);
my %layerName = (0 => 'nothing of the product', 1 => 'Core', 2 => 'Platform', 3 => 'the test doubles',
    4 => 'the Qt-free App library', 5 => 'the Qt library', 6 => 'the program entry');
# What each library of the product may link.
my %mayLink = (
    LumenvaleFuzzSupport => [], LumenvaleCore => [], LumenvalePlatform => [qw(LumenvaleCore)],
    LumenvaleTestSupport => [qw(LumenvaleCore LumenvalePlatform)],
    LumenvaleApp => [qw(LumenvaleCore LumenvalePlatform)],
    LumenvaleQt => [qw(LumenvaleCore LumenvalePlatform LumenvaleApp)],
    lumenvale => [qw(LumenvaleCore LumenvalePlatform LumenvaleApp LumenvaleQt)],
);
my (%links, %directLinks, %linksQt, %targetsOf, %sourcesOf, %linkedByLine);
{
    # CMakeLists.txt writes what CMake resolved for each target: name, type, source folder, sources, link libraries,
    # link interface, link options and the link options it hands on.
    my $described = "$build/lumenvale-targets.tsv";
    open(my $fh, '<', $described) or die "$described: $! (CMakeLists.txt writes it when the tree is configured)\n";
    my (%direct, %interface);
    while (my $line = <$fh>) {
        chomp $line;
        my ($name, $type, $folder, $sources, $linked, $exported, $options, $exportedOptions) = split /\t/, $line, -1;
        next unless defined $exportedOptions;
        # A generator expression links what it names ($<TARGET_FILE:LumenvaleApp>, $<$<CONFIG:Debug>:…>), whatever
        # its condition.
        # A library's file among the options ($<TARGET_FILE:…> resolved) links that library.
        my $items = sub {
            return map { /^\$</ ? (grep { exists $rank{$_} } /([A-Za-z_][\w-]*)/g)
                : m{(?:^|/)lib(\w+)\.(?:a|so)$} && exists $rank{$1} ? $1 : $_ } grep { $_ ne '' } split /;/, $_[0];
        };
        $direct{$name} = [$items->("$linked;$options")];
        $interface{$name} = [$items->("$exported;$exportedOptions")];
        for my $source (split /;/, $sources) {
            $source = "$folder/$source" unless $source =~ m{^/};
            my $path = normalize($source);
            next if inBuildTree($path);
            $path =~ s{^\Q$root\E/}{} or next;
            push @{ $targetsOf{$path} }, $name;
            push @{ $sourcesOf{$name} }, $path;
        }
    }
    close $fh;
    # What a target links, its own libraries and what their link interfaces bring; a library's link to a layer above
    # it is refused below and brings nothing here, so it cannot widen what a program's files may include.
    for my $name (keys %direct) {
        my (%linked, @todo);
        @todo = @{ $direct{$name} };
        while (defined(my $item = shift @todo)) {
            next if $linked{$item}++;
            my %allowed = map { $_ => 1 } @{ $mayLink{$item} // [] };
            push @todo, grep { !exists $rank{$_} || !$mayLink{$item} || $allowed{$_} } @{ $interface{$item} // [] };
        }
        $links{$name} = { map { exists $rank{$_} && $_ ne 'lumenvale' ? ($_ => 1) : () } keys %linked };
        $directLinks{$name} = { map { exists $rank{$_} ? ($_ => 1) : () } @{ $direct{$name} } };
        $linksQt{$name} = (grep { /^Qt6::/ } keys %linked) ? 1 : 0;
    }
    # A library is judged by what it names itself, for its own link and its link interface; what that brings along
    # is judged where it is named.
    for my $library (sort keys %mayLink) {
        my %named = (%{ $directLinks{$library} // {} },
            map { exists $rank{$_} ? ($_ => 1) : () } @{ $interface{$library} // [] });
        my %allowed = map { $_ => 1 } @{ $mayLink{$library} };
        for my $linked (sort keys %named) {
            next if $allowed{$linked} || $linked eq $library;
            my @allowed = @{ $mayLink{$library} };
            push @hits, "CMakeLists.txt: $library links $linked: $library links "
                . (@allowed ? 'only ' . join(', ', @allowed) : 'no library of the project');
        }
    }
    # What the build really did, from build.ninja: each object with the sources it compiled (a batch of sources for a
    # unity unit), each library's archive with the objects it holds, each program's link line with its options, and
    # the targets each target's objects wait for (CMake's record of what it links). A source the build made (moc's,
    # a file(WRITE)) keeps its path in the build tree.
    my (%objectOf, %archiveOf, %orderDeps, @steps);
    {
        my $ninja = "$build/build.ninja";
        open(my $in, '<', $ninja) or die "$ninja: $! (configure the build tree first)\n";
        my ($step, $object);
        while (my $line = <$in>) {
            if ($line =~ /^build ([^:]+): \w+_(?:STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)_LINKER__\S+ (.*)$/) {
                my ($output, $inputs) = ($1, $2);
                $inputs =~ s/ \|.*$//;
                $step = { output => $output, objects => [split ' ', $inputs], libraries => [] };
                push @steps, $step;
                undef $object;
                next;
            }
            if ($line =~ /^build (\S+\.o(?:bj)?): (?:C|CXX)_COMPILER__\S+ (\S+)/) {
                $object = $objectOf{$1} = { source => $2 };
                undef $step;
                next;
            }
            if ($line =~ /^build cmake_object_order_depends_target_(\S+): phony(?: \|\| (.*))?$/) {
                $orderDeps{$1} = [map { /^cmake_object_order_depends_target_(\S+)$/ ? ($1) : () } split ' ', $2 // ''];
                undef $step;
                undef $object;
                next;
            }
            if ($line !~ /^  /) {
                undef $step;
                undef $object;
                next;
            }
            if ($object && $line =~ /^  OBJECT_DIR = (?:.*\/)?CMakeFiles\/([^\/]+)\.dir$/) {
                $object->{target} = $1;
            }
            next unless $step;
            if ($line =~ /^  OBJECT_DIR = (?:.*\/)?CMakeFiles\/([^\/]+)\.dir$/) {
                $step->{target} = $1;
            } elsif ($line =~ /^  LINK_(?:LIBRARIES|FLAGS) = (.*)$/) {
                # An option names a library as well as the list does: -Wl,a,b hands on each of its words.
                push @{ $step->{libraries} }, grep { !/^-/ } map { /^-Wl,(.*)$/ ? split(/,/, $1) : $_ } split ' ', $1;
            }
        }
        close $in;
    }
    # The sources an object was compiled from, as project paths (or build-tree paths for what the build made).
    my %objectSources;
    my $sourcesOfObject = sub {
        my ($object) = @_;
        return @{ $objectSources{$object} } if $objectSources{$object};
        my $compiled = $objectOf{$object};
        my @sources;
        if ($compiled) {
            my $source = $compiled->{source} =~ m{^/} ? $compiled->{source} : "$build/$compiled->{source}";
            @sources = ($source);
            if ($source =~ m{/Unity/unity_\w+\.cxx$} && open(my $fh, '<', $source)) {
                @sources = map { m{^#include "(.*)"$} ? ($1) : () } <$fh>;
                close $fh;
            }
        } elsif (my ($rest) = $object =~ m{(?:^|/)CMakeFiles/[^/]+\.dir/(.*)\.o$}) {
            @sources = ("$root/" . ($rest =~ s{__/}{../}gr)) unless $rest =~ m{^Unity/};
        }
        my @paths;
        for my $source (@sources) {
            my $path = normalize($source) // next;
            if (inBuildTree($path)) {
                push @paths, $path;
                next;
            }
            push @paths, $1 if $path =~ m{^\Q$root\E/(.*)$};
        }
        $objectSources{$object} = \@paths;
        return @paths;
    };
    my %libraryAt;
    for my $done (@steps) {
        next unless defined $done->{target};
        $archiveOf{ $done->{target} } = $done;
        $libraryAt{ normalize("$build/$done->{output}") } = $done->{target} if $done->{output} =~ /\.(a|so)$/;
    }
    # Whether a project file belongs to a library's layer; what the build made belongs to the target compiling it.
    my $ofLayer = sub {
        my ($source, $library) = @_;
        return 1 if $source =~ m{^/} || !isProject($source);
        return $source =~ m{^(Core|Platform|App)/} && productRank($source) == $rank{$library};
    };
    # A product library compiles only files of its own layer, and the objects of other targets it holds (an OBJECT
    # library, $<TARGET_OBJECTS:…>) and the archives it waits for (a static library it links, however unranked) are
    # judged as its own.
    for my $library (sort keys %mayLink) {
        next if $library eq 'LumenvaleFuzzSupport';
        my $which = "a file of $layerName{$rank{$library}}";
        for my $object (@{ ($archiveOf{$library} // {})->{objects} // [] }) {
            my $owner = ($objectOf{$object} // {})->{target} // ($object =~ m{(?:^|/)CMakeFiles/([^/]+)\.dir/} ? $1 : '');
            for my $source (grep { !$ofLayer->($_, $library) } $sourcesOfObject->($object)) {
                push @hits, $owner eq $library ? "CMakeLists.txt: $library compiles $source, which is not $which"
                    : "CMakeLists.txt: $library holds the object of $source (compiled by $owner), which is not $which";
            }
        }
        my @waits = @{ $orderDeps{$library} // [] };
        my %further = map { $_ => 1 } map { @{ $orderDeps{$_} // [] } } @waits;
        for my $linked (grep { !$further{$_} && $archiveOf{$_} && !exists $rank{$_} } @waits) {
            for my $object (@{ $archiveOf{$linked}{objects} }) {
                push @hits, "CMakeLists.txt: $library links the object of $_ (in $linked), which is not $which"
                    for grep { !$ofLayer->($_, $library) } $sourcesOfObject->($object);
            }
        }
    }
    # Each program's link line as run: the project's libraries it names, and what the others hold.
    my %foreignObjects;  # program => {source => the library holding it}
    for my $done (@steps) {
        my $target = $done->{target} // next;
        for my $library (@{ $done->{libraries} }) {
            my $path = normalize($library =~ m{^/} ? $library : "$build/$library");
            my $linked = $libraryAt{ defined $path ? $path : '' } // next;
            if (exists $rank{$linked}) {
                $linkedByLine{$target}{$linked} = 1;
                next;
            }
            for my $object (@{ $archiveOf{$linked}{objects} }) {
                $foreignObjects{$target}{$_} //= $linked for grep { !m{^/} } $sourcesOfObject->($object);
            }
        }
        for my $object (@{ $done->{objects} }) {
            my $owner = ($objectOf{$object} // {})->{target} // next;
            next if $owner eq $target || exists $rank{$owner};
            $foreignObjects{$target}{$_} //= $owner for grep { !m{^/} } $sourcesOfObject->($object);
        }
    }
    # What each target compiled counts among its sources, however the build came to compile it (a library's
    # INTERFACE sources).
    for my $object (sort keys %objectOf) {
        my $target = $objectOf{$object}{target} // next;
        for my $source ($sourcesOfObject->($object)) {
            next if $source =~ m{^/} || grep { $_ eq $target } @{ $targetsOf{$source} // [] };
            push @{ $targetsOf{$source} }, $target;
            push @{ $sourcesOf{$target} }, $source;
        }
    }
    # A layer's tests link only what the layer may use: by what CMake resolved and by the link line.
    for my $name (sort keys %{ { %links, %linkedByLine, %foreignObjects } }) {
        my @sources = grep { !m{^Tests/Support/} } @{ $sourcesOf{$name} // [] };
        next unless @sources;
        my $layer;
        $layer = 'LumenvaleCore' unless grep { !m{^Tests/Core/} } @sources;
        $layer = 'LumenvaleTestSupport' unless grep { !m{^Tests/Platform/} } @sources;
        next unless defined $layer;
        my $rule = 'the tests of a layer link only what the layer may use';
        for my $linked (sort keys %{ { %{ $links{$name} // {} }, %{ $linkedByLine{$name} // {} } } }) {
            next if $rank{$linked} <= $rank{$layer};
            push @hits, "CMakeLists.txt: $name links $linked: $rule";
        }
        for my $source (sort keys %{ $foreignObjects{$name} // {} }) {
            next unless $source =~ m{^(Core|Platform|App)/} && productRank($source) > $rank{$layer};
            push @hits, "CMakeLists.txt: $name links the object of $source (in $foreignObjects{$name}{$source}): $rule";
        }
    }
}

# ---- Where each file stands.
sub isTestSide { return $_[0] =~ m{^(Tests|bench|fuzz|tools)/}; }
sub isProject { return $_[0] =~ m{^(Core|Platform|App|Tests|bench|fuzz|tools)/}; }
# What a build made (moc's output, a precompiled prefix), in this build tree or the usual ones inside the source tree.
sub inBuildTree {
    my ($path) = @_;
    return $path =~ m{^\Q$build\E/} || $path =~ m{^\Q$root\E/(out|build|\.git)/};
}

# The layer and floor folder of a product file: its first folder below App/, Core/ or Platform/ (for a file at a
# layer's root, its name, which no table names but App's main.cpp).
sub floorFolder {
    my ($path) = @_;
    return ($1, $2) if $path =~ m{^(App|Core|Platform)/([^/]+)/};
    return ($1, $2) if $path =~ m{^(App|Core|Platform)/([^/]+)$};
    return;
}

# The rank of a product file's library.
sub productRank {
    my ($file) = @_;
    return 1 if $file =~ m{^Core/};
    return $file =~ $testDoubles ? 3 : 2 if $file =~ m{^Platform/};
    return 6 if $file eq 'App/main.cpp';
    return $file =~ $qtFiles ? 5 : 4;
}

# What a file of a test program, bench, fuzz harness or tool may reach: the highest rank of the libraries its
# programs link, whether they link Qt, and what to call it. A file built into several programs obeys the narrowest. A
# file no program of this build compiles (a header, a bench of another build) goes by its folder.
my %testSide;
sub testSide {
    my ($file) = @_;
    return @{ $testSide{$file} } if $testSide{$file};
    my @programs = grep { $links{$_} } @{ $targetsOf{$file} // [] };
    my ($limit, $qt, $owner);
    if (@programs) {
        for my $program (@programs) {
            my $highest = 0;
            $highest = $rank{$_} > $highest ? $rank{$_} : $highest for keys %{ $links{$program} };
            ($limit, $owner) = ($highest, $program) if !defined $limit || $highest < $limit;
            $qt = defined $qt ? $qt && $linksQt{$program} : $linksQt{$program};
        }
        $owner = "a file of $owner";
        # A test of a layer stays within the layer, whatever its program links.
        my $layerLimit = $file =~ m{^Tests/Core/} ? 1 : $file =~ m{^Tests/Platform/} ? 3 : $limit;
        $limit = $layerLimit if $layerLimit < $limit;
    } elsif ($file =~ m{^Tests/Core/}) {
        ($limit, $qt, $owner) = (1, 0, "a test of Core");
    } elsif ($file =~ m{^Tests/(Platform|Support)/}) {
        ($limit, $qt, $owner) = (3, 0, $1 eq 'Support' ? "a shared test helper" : "a test of Platform");
    } elsif ($file =~ m{^Tests/App/EndToEnd/} || $file =~ m{^Tests/Qt/} || ($file =~ m{^Tests/App/} && $file =~ $qtFiles)) {
        ($limit, $qt, $owner) = (5, 1, "a test of the Qt library");
    } elsif ($file =~ m{^Tests/}) {
        ($limit, $qt, $owner) = (4, 0, "a test of App");
    } elsif ($file =~ m{^bench/}) {
        # A bench links the Qt library when it includes a file of it (bench/CMakeLists.txt).
        ($limit, $qt, $owner) = (5, 1, "a bench");
    } elsif ($file =~ m{^fuzz/}) {
        # The harnesses read with the Qt-free libraries (fuzz/CMakeLists.txt).
        ($limit, $qt, $owner) = (4, 0, "a fuzz harness");
    } else {
        ($limit, $qt, $owner) = (0, 0, "a file of $1/ that no program of this build compiles") if $file =~ m{^(\w+)/};
    }
    $testSide{$file} = [$limit, $qt, $owner];
    return ($limit, $qt, $owner);
}

sub mayUseQt {
    my ($file) = @_;
    return (testSide($file))[1] if isTestSide($file);
    return productRank($file) >= 5;
}

# The rule a file's place breaks, or nothing: every file of App, Core and Platform lies in a folder of its table.
sub unplaced {
    my ($file) = @_;
    my ($layer, $folder) = floorFolder($file) or return;
    return if exists $floor{$layer}{$folder};
    return "$layer/$folder is not in the table of $layer\'s floors (docs/CONTRIBUTING.md)";
}

# The rule file breaks by reaching the project file target, or nothing.
sub violation {
    my ($file, $target) = @_;
    $file = standIn($file) // return;
    return 'nothing includes a file outside Core, Platform, App, Tests, bench, fuzz and tools'
        unless isProject($target);
    if (isTestSide($target)) {
        return if isTestSide($file);
        return 'product code includes nothing of Tests' if $target =~ m{^Tests/};
        return 'product code includes nothing of bench, fuzz or tools';
    }
    if (isTestSide($file)) {
        my ($limit, undef, $owner) = testSide($file);
        my $reached = productRank($target);
        return if $reached <= $limit;
        # A program may compile a file of a higher library itself (a harness of one Qt file): its header is its own.
        (my $source = $target) =~ s{\.\w+$}{.cpp};
        return if grep { my $program = $_; grep { $_ eq $source } @{ $sourcesOf{$program} // [] } }
            @{ $targetsOf{$file} // [] };
        return "$owner, which links " . ($limit ? $layerName{$limit} . ' and what it uses' : 'no library of the '
            . 'project') . ", includes nothing of $layerName{$reached}";
    }
    return 'Core includes nothing of Platform, App or Tests' if $file =~ m{^Core/} && $target !~ m{^Core/};
    return 'Platform includes nothing of App or Tests' if $file =~ m{^Platform/} && $target =~ m{^App/};
    my ($layer, $from) = floorFolder($file);
    my ($toLayer, $to) = floorFolder($target);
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
    return 'product code includes no test double' if $file !~ $testDoubles && $target =~ $testDoubles;
    return 'the Qt-free App library includes nothing of the Qt library'
        if productRank($file) == 4 && productRank($target) >= 5;
    return;
}

sub qtViolation {
    my ($file) = @_;
    $file = standIn($file) // return;
    return if mayUseQt($file);
    return 'Core never includes Qt' if $file =~ m{^Core/};
    return 'Platform never includes Qt' if $file =~ m{^Platform/};
    return "Qt belongs in the Qt library's files (named Qt*, or in a Views folder)" unless isTestSide($file);
    my (undef, undef, $owner) = testSide($file);
    return "$owner, which links no Qt library, includes no Qt header";
}

# ---- The files to scan, each with the command of the target it is built in.
my %command;    # target => argument list without what makes an object file
my %commandOf;  # file => argument list it is compiled with
my %forced;     # target => the files its commands force into each unit (-include: a precompiled prefix, …)
my %generated;  # a source the build made (its path in the build tree) => the target compiling it
my %units;      # a unity unit => its target, command and sources
for my $entry (compileCommands("$build/compile_commands.json")) {
    my ($target, $source, $words) = @$entry;
    my @words = @$words;
    my @kept = (shift @words);
    while (@words) {
        my $word = shift @words;
        # A file forced into each unit, however the driver is told: -include F, -includeF, --include=F,
        # --include F, the same for -imacros (whose macros switch what the unit includes), and through -Wp, or
        # -Xpreprocessor.
        if ($word eq '-Xpreprocessor' && @words) {
            $word = shift @words;
            if ($word =~ /^-(include|imacros)$/ && @words >= 2 && $words[0] eq '-Xpreprocessor') {
                shift @words;
                $word .= '=' . shift @words;
            }
        }
        if ($word =~ /^-Wp,(.*)$/) {
            my @parts = split /,/, $1;
            while (@parts) {
                my $part = shift @parts;
                next unless $part =~ /^-?-(include|imacros)(?:=(.*)|(.+))?$/;
                my $argument = $2 // $3 // shift @parts;
                $forced{$target}{$argument} = 1 if defined $argument;
            }
            next;
        }
        # (clang's --include-directory and -include-pch are other options.)
        if ($word =~ /^--?(include|imacros)(?:=(.+)|(.+))?$/ && $word !~ /^--?include-/) {
            my $argument = $2 // $3 // shift @words;
            $forced{$target}{$argument} = 1 if defined $argument;
            next;
        }
        if ($word =~ /^-(o|c|MF|MT|MQ)$/) {
            shift @words;
            next;
        }
        next if $word =~ /^-(MD|MMD|Winvalid-pch|Werror)$/ || $word eq $source;
        push @kept, $word;
    }
    $command{$target} //= \@kept;
    # A unit of batched sources names each source it compiles; the unit itself is read as the build compiled it.
    my @sources = ($source);
    if ($source =~ m{/Unity/unity_\w+\.cxx$} && open(my $fh, '<', $source)) {
        @sources = map { m{^#include "(.*)"$} ? ($1) : () } <$fh>;
        close $fh;
        $units{$source} = { target => $target, command => \@kept, sources => [] };
    }
    for my $path (@sources) {
        my $file = normalize($path) // next;
        # What the build made and compiles is judged as a file of the target compiling it (a precompiled prefix
        # is judged as what it forces).
        if (inBuildTree($file)) {
            next if $file =~ m{/cmake_pch[^/]*$};
            $generated{$file} //= $target;
        } else {
            $file =~ s{^\Q$root\E/}{} or next;
        }
        $commandOf{$file} //= \@kept;
        push @{ $units{$source}{sources} }, $file if $units{$source};
    }
}

# Every file below the seven folders, whatever its folders are named (CMake's globs compile them all), but the
# tests' data and these checks' own plants; and every other file a target of the build compiles.
my @roots;
find({ no_chdir => 1, wanted => sub {
    my $path = $File::Find::name;
    if (-d $path && ($path =~ m{/\.git$} || $path =~ m{^\Q$root\E/Tests/(Fixtures|SourceRules)$})) {
        $File::Find::prune = 1;
        return;
    }
    return if -l $path || !-f $path;
    return unless $path =~ /\.(cpp|cc|cxx|c|hpp|hh|hxx|h|inl|ipp|tpp|inc)$/;
    (my $file = $path) =~ s{^\Q$root\E/}{};
    if (my $rule = unplaced($file)) {
        push @hits, "$file: $rule";
    }
    push @roots, $file;
}}, map { "$root/$_" } grep { -d "$root/$_" } qw(Core Platform App Tests bench fuzz tools));
{
    my %walked = map { $_ => 1 } @roots;
    for my $file (sort keys %targetsOf) {
        next if $walked{$file} || !-f "$root/$file" || inBuildTree("$root/$file");
        next unless $file =~ /\.(cpp|cc|cxx|c|hpp|hh|hxx|h|inl|ipp|tpp|inc)$/;
        if (!isProject($file)) {
            push @hits, "CMakeLists.txt: " . join(', ', sort @{ $targetsOf{$file} }) . " compiles $file, which lies "
                . "outside Core, Platform, App, Tests, bench, fuzz and tools";
            next;
        }
        push @roots, $file;
    }
}
@roots = sort @roots;
push @roots, grep { -f $_ } sort keys %generated;

# Where a file to read lies: a project file below the root, what the build made at its own path.
sub pathOf { return $_[0] =~ m{^/} ? $_[0] : "$root/$_[0]"; }

# The place whose rules a file obeys: its own, or for what the build made, a file of the target compiling it (nothing
# for a target the rules do not know).
my %standIn;
sub standIn {
    my ($file) = @_;
    return $file unless $file =~ m{^/};
    return $standIn{$file} if exists $standIn{$file};
    my $target = $generated{$file} // return;
    my ($name) = $file =~ m{([^/]+)$};
    # Named so as to lie in no folder of a floor table: its layer's rules hold, no floor's.
    my %of = (LumenvaleCore => "Core/Made$name", LumenvalePlatform => "Platform/Made$name",
        LumenvaleApp => "App/Made$name", LumenvaleTestSupport => "Platform/FakeMade$name",
        LumenvaleQt => "App/QtMade$name", lumenvale => 'App/main.cpp', LumenvaleFuzzSupport => "fuzz/Made$name");
    my $place = $of{$target};
    if (!defined $place && $links{$target}) {
        $place = "Tests/$target/$name";
        $targetsOf{$place} = [$target];
    }
    return $standIn{$file} = $place;
}

# The command a file is scanned with: its own, or that of the target its folder's sources join.
sub commandFor {
    my ($file) = @_;
    return $commandOf{$file} if $commandOf{$file};
    my $target = targetOf($file, $qtFiles, $testDoubles);
    return $command{$target} if defined $target && $command{$target};
    return $command{LumenvaleQtTests} // $command{LumenvaleQt};
}

my $clang = $scanner =~ m{(.*)clang-scan-deps(-\d+)?$} ? "$1clang++" . ($2 // '') : 'clang++';
$clang = "/usr/bin/$clang" unless $clang =~ m{/};
$clang = 'clang++' unless -x $clang;

# A file's command with the include folders of the program that sees them all added after its own: a model file that
# reaches a Qt header, which its target has no path to, is read all the same, so what it reaches is judged.
sub widened {
    my ($file) = @_;
    my $own = commandFor($file);
    my $everything = $command{LumenvaleQtTests} // $command{LumenvaleQt} // [];
    my %seen = map { $_ => 1 } @$own;
    my @more;
    for my $index (1 .. $#$everything) {
        my $word = $everything->[$index];
        if ($word eq '-isystem' && $index < $#$everything) {
            push @more, $word, $everything->[$index + 1] unless $seen{ $everything->[$index + 1] };
        } elsif ($word =~ /^-I/ && !$seen{$word}) {
            push @more, $word;
        }
    }
    return [@$own, @more];
}

# Whether moc ran for the target of a command: its folder of moc's output, which the command includes, holds files.
sub mocRan {
    my ($command) = @_;
    for my $folder (map { /^-I(.*_autogen\/include)$/ ? ($1) : () } @{ $command // [] }) {
        opendir(my $dir, $folder) or next;
        my @made = grep { !/^\./ } readdir $dir;
        closedir $dir;
        return 1 if @made;
    }
    return 0;
}

# Runs the scanner over files, each with its own command or the one given; returns file => [the files it reads, in
# the order first read] and file => where and why it could not be read.
sub scan {
    my ($files, $override) = @_;
    my @files = @$files;
    my @database;
    for my $index (0 .. $#files) {
        my $file = $files[$index];
        my $command = $override ? $override->($file) : commandFor($file) or next;
        my @arguments = ($clang, @{$command}[1 .. $#$command], '-Wno-unknown-warning-option');
        push @arguments, '-x', 'c++' unless $file =~ /\.(cpp|cc|cxx)$/;
        push @database, { directory => $root, file => pathOf($file),
            arguments => [@arguments, '-c', pathOf($file), '-o', "$scratch/$index.o"] };
    }
    my $list = "$scratch/compile_commands.json";
    open(my $out, '>', $list) or die "$list: $!\n";
    print $out encode_json(\@database);
    close $out;
    my $output = `$scanner --compilation-database=$list -j $jobs --format=make 2>$scratch/errors`;
    my $status = $?;
    die "$scanner: cannot run it (clang-tools-16, scripts/test-packages.txt)\n" if $status == -1 || $status >> 8 == 127;
    my (%reads, %errors);
    $output =~ s/\\\n/ /g;
    for my $rule (split /\n/, $output) {
        my ($object, $list) = $rule =~ m{^\Q$scratch\E/(\d+)\.o:\s*(.*)$} or next;
        $reads{ $files[$object] } = [split ' ', $list];
    }
    my $errors = '';
    if (open(my $fh, '<', "$scratch/errors")) {
        local $/;
        $errors = <$fh> // '';
        close $fh;
    }
    # Each failed file: "Error while scanning dependencies for FILE:" and the compiler's messages.
    while ($errors =~ m{^Error while scanning dependencies for (\S+?):\n(?:.*\n)*?(\S+?):(\d+):\d+: (?:fatal )?error: (.*)$}mg) {
        my ($file, $at, $line, $error) = ($1, $2, $3, $4);
        $file =~ s{^\Q$root\E/}{};
        $at =~ s{^\Q$root\E/}{};
        # What moc makes exists once the build ran its target; a tree only configured, or built in part, lacks it.
        $error = '' if $error =~ /^'[^']*\.moc' file not found$/ && !mocRan($override ? $override->($file) : commandFor($file));
        $errors{$file} //= [$error eq '' ? '' : "$at:$line", $error];
    }
    return (\%reads, \%errors);
}

# A file of the build tree that CMake made from a project file (configure_file): the file it is a copy of, byte for
# byte or with its @VARIABLE@ and ${VARIABLE} filled in. What CMake read while configuring is listed as what makes
# build.ninja out of date.
my ($configureInputs, %inputText);
sub originOf {
    my ($path) = @_;
    my $read = sub {
        open(my $fh, '<', $_[0]) or return;
        local $/;
        my $text = <$fh> // '';
        close $fh;
        return $text;
    };
    unless ($configureInputs) {
        my %inputs;
        if (open(my $fh, '<', "$build/build.ninja")) {
            while (my $line = <$fh>) {
                next unless $line =~ /^build build\.ninja: RERUN_CMAKE\b[^|]*\| (.*)$/;
                for my $input (split ' ', $1) {
                    my $real = realpath($input =~ m{^/} ? $input : "$build/$input") // next;
                    next if inBuildTree($real) || $real !~ m{^\Q$root\E/(.*)$} || $real =~ m{(CMakeLists\.txt|\.cmake)$};
                    $inputs{$1} = 1;
                }
                last;
            }
            close $fh;
        }
        $configureInputs = [sort keys %inputs];
        $inputText{$_} = $read->("$root/$_") for @$configureInputs;
    }
    my $made = $read->($path) // return;
    for my $input (@$configureInputs) {
        my $text = $inputText{$input} // next;
        return $input if $text eq $made;
        next unless $text =~ /\@\w+\@|\$\{\w+\}|#\s*cmakedefine/;
        my $pattern = join '', map {
            /^(?:\@\w+\@|\$\{\w+\})$/ ? '.*?' : /^\s*#\s*cmakedefine/ ? '[^\n]*' : quotemeta
        } split /(\@\w+\@|\$\{\w+\}|^[ \t]*#[ \t]*cmakedefine[^\n]*)/m, $text;
        return $input if $made =~ /\A$pattern\z/s;
    }
    return;
}

# Where a path as the compiler found it really lies: a project file (relative to the root), a Qt header
# ("qt:QtWidgets/QWidget"), or nothing for anything else.
my %lies;
sub liesAt {
    my ($path) = @_;
    return $lies{$path} if exists $lies{$path};
    my $real = realpath($path);
    my $where;
    if (defined $real) {
        if ($real =~ m{^\Q$root\E/(.*)$} && !inBuildTree($real)) {
            $where = $1;
        } elsif (inBuildTree($real) && defined(my $origin = originOf($real))) {
            $where = $origin;
        } elsif ($real =~ m{/qt6/(Qt\w+/.*)$} || $real =~ m{/(Qt(?:Core|Gui|Widgets|Network|Svg|Test)\w*/[^/]+)$}) {
            $where = "qt:$1";
        }
    }
    return $lies{$path} = $where;
}

my (%reaches, %named);  # file => [places it reaches, in order]; "file\0place" => the names the compiler found it by
sub record {
    my ($reads) = @_;
    for my $file (keys %$reads) {
        my (%seen, @places);
        for my $path (@{ $reads->{$file} }) {
            my $place = liesAt($path) // next;
            next if $place eq $file;
            push @{ $named{"$file\0$place"} }, $path;
            push @places, $place unless $seen{$place}++;
        }
        $reaches{$file} = \@places;
    }
}

# The files the compiler opens for file, each under the file that opened it (clang -H), and whether it read them all.
sub includeTree {
    my ($file, $command) = @_;
    my @arguments = ($clang, @{$command}[1 .. $#$command], '-Wno-unknown-warning-option', '-w');
    push @arguments, '-x', 'c++' unless $file =~ /\.(cpp|cc|cxx)$/;
    my $pid = open(my $fh, '-|') // die "fork: $!\n";
    if ($pid == 0) {
        open(STDERR, '>&', \*STDOUT) or die "stderr: $!\n";
        open(STDOUT, '>', '/dev/null') or die "/dev/null: $!\n";
        chdir $root or die "$root: $!\n";
        exec(@arguments, '-E', '-H', '-o', '/dev/null', pathOf($file)) or die "exec $clang: $!\n";
    }
    my @lines = <$fh>;
    close $fh;
    return ($? == 0, @lines);
}
# The scanner's quick reading of directives does not know the digraph spelling "%:include": a file that holds "%:" is
# read by the whole preprocessor instead.
sub readWhole {
    my ($file) = @_;
    my ($ok, @lines) = includeTree($file, widened($file));
    my (%seen, @places);
    for my $line (@lines) {
        my (undef, $path) = $line =~ /^(\.+) (\S.*)$/ or next;
        $path = "$root/$path" unless $path =~ m{^/};
        my $place = liesAt($path) // next;
        next if $place eq $file;
        push @{ $named{"$file\0$place"} }, $path;
        push @places, $place unless $seen{$place}++;
    }
    $reaches{$file} = \@places;
}

# Read with every include folder the build has, after the file's own: a branch on what the includer's target can find
# (__has_include(<QWidget>)) is taken here as in the widest includer, so what it reaches is judged at the file.
my ($reads, $errors) = scan(\@roots, \&widened);
record($reads);
# A file its own target cannot read is read again with more include folders (widened).
{
    my @again = grep { !$reads->{$_} && $errors->{$_} && $errors->{$_}[0] ne '' } @roots;
    if (@again) {
        my ($againReads, $againErrors) = scan(\@again, \&widened);
        record($againReads);
        $errors = { %$errors, map { $_ => $againErrors->{$_} } grep { !$againReads->{$_} } @again };
        delete $errors->{$_} for keys %$againReads;
    }
    my %where;
    for my $file (@roots) {
        next if $reaches{$file} || !$errors->{$file} || $errors->{$file}[0] eq '';
        next unless $file =~ /\.(cpp|hpp|h)$/;
        my ($at, $error) = @{ $errors->{$file} };
        push @hits, "$at: the compiler cannot read what it includes: $error" unless $where{$at}++;
    }
}
for my $file (@roots) {
    open(my $fh, '<', pathOf($file)) or next;
    my $text = do { local $/; <$fh> // '' };
    close $fh;
    readWhole($file) if index($text, '%:') >= 0;
}
# Files reached that are not among the scanned (another extension, a folder outside the scan) get scanned too, so
# what they include is judged at them.
{
    my %scanned = map { $_ => 1 } @roots;
    my @more = grep { !/^qt:/ && !$scanned{$_} && -f "$root/$_" } map { @$_ } values %reaches;
    my %unique = map { $_ => 1 } @more;
    if (%unique) {
        my ($moreReads) = scan([sort keys %unique]);
        record($moreReads);
    }
}
my %reachSet = map { my $file = $_; ($file => { map { $_ => 1 } @{ $reaches{$file} } }) } keys %reaches;

# What a target forces into each unit it compiles (a precompiled prefix, an -include) is judged as a file of that
# target would be: read alone with the target's flags, by the rules of the target's first source.
{
    my (@units, %unitTarget);
    for my $target (sort keys %forced) {
        my ($first) = grep { $commandOf{$_} } @{ $sourcesOf{$target} // [] } or next;
        my $unit = "$scratch/forced-$target.cpp";
        open(my $out, '>', $unit) or die "$unit: $!\n";
        print $out map { "#include \"$_\"\n" } sort keys %{ $forced{$target} };
        close $out;
        push @units, $unit;
        $unitTarget{$unit} = [$target, $first];
    }
    for my $unit (@units) {
        my ($target, $first) = @{ $unitTarget{$unit} };
        my @database = ({ directory => $root, file => $unit, arguments => [$clang,
            @{ widened($first) }[1 .. $#{ widened($first) }], '-Wno-unknown-warning-option', '-c', $unit, '-o',
            "$unit.o"] });
        my $list = "$unit.json";
        open(my $out, '>', $list) or die "$list: $!\n";
        print $out encode_json(\@database);
        close $out;
        my $output = `$scanner --compilation-database=$list -j 1 --format=make 2>/dev/null`;
        $output =~ s/\\\n/ /g;
        my ($read) = $output =~ m{^\Q$unit\E\.o:\s*(.*)$}m or next;
        # The first place read that the rules forbid: what it brings in turn goes with it.
        for my $path (split ' ', $read) {
            my $place = liesAt($path) // next;
            my $rule = ruleFor($first, $place) // next;
            push @hits, "CMakeLists.txt: $target forces " . ($place =~ /^qt:(.*)$/ ? "Qt ($1)" : $place)
                . " into each file it compiles: $rule";
            last;
        }
    }
}

sub ruleFor {
    my ($file, $place) = @_;
    return $place =~ /^qt:/ ? qtViolation($file) : violation($file, $place);
}

# The line of file that names place (or the file it comes through): the first directive naming it, else any line.
my %lines;
sub lineNaming {
    my ($file, @names) = @_;
    my $lines = $lines{$file} //= do {
        open(my $fh, '<', pathOf($file)) or return;
        [<$fh>];
    };
    my @bases = map { m{([^/\\]+)$} ? $1 : () } @names;
    return unless @bases;
    my $fallback;
    for my $index (0 .. $#$lines) {
        my $line = $lines->[$index];
        next unless grep { index($line, $_) >= 0 } @bases;
        my $previous = $index ? $lines->[$index - 1] : '';
        return $index + 1 if $line =~ /#|%:/ || $previous =~ /\\\s*$/;
        $fallback //= $index + 1;
    }
    return $fallback;
}

# A file reaching what its place forbids, unless a file on the way below it explains that: one that may not be
# reached itself, or that may not reach it either (the rule is then judged there).
my @suspects;
for my $file (sort keys %reaches) {
    next unless isProject(standIn($file) // '');
    my $reached = $reaches{$file};
    for my $place (@$reached) {
        next unless defined ruleFor($file, $place);
        my $explained = 0;
        for my $via (@$reached) {
            next if $via eq $place || $via =~ /^qt:/ || !$reachSet{$via} || !$reachSet{$via}{$place};
            # Files that reach each other lie on a circle: the compiler's tree tells which comes first.
            next if $reachSet{$via}{$file} || ($reachSet{$place} && $reachSet{$place}{$via});
            if (defined ruleFor($via, $place) || defined violation($file, $via)) {
                $explained = 1;
                last;
            }
        }
        next if $explained;
        push @suspects, $file;
        last;
    }
}

# Includes a file makes only where its includer's macros switch them on (#ifdef X around an include, X defined by the
# includer, a forced file or a flag): the file read alone reaches nothing wrong, so they are found in the includers.
# A file that reaches a file whose conditionals test a macro its own context may set otherwise is read as a tree too.
my (%tests, %defines);  # file => {macro it tests}; macro => {files that #define or #undef it}
for my $file (@roots) {
    open(my $fh, '<', pathOf($file)) or next;
    my $text = do { local $/; <$fh> // '' };
    close $fh;
    $text =~ s/\\\r?\n//g;
    $text =~ s{/\*.*?\*/}{ }gs;
    $text =~ s{//[^\n]*}{}g;
    while ($text =~ /^[ \t]*(?:#|%:)[ \t]*(if|ifdef|ifndef|elif|elifdef|elifndef|define|undef)\b([^\n]*)/mg) {
        my ($directive, $rest) = ($1, $2);
        if ($directive eq 'define' || $directive eq 'undef') {
            $defines{$1}{$file} = 1 if $rest =~ /^\s*([A-Za-z_]\w*)/;
            next;
        }
        $tests{$file}{$_} = 1
            for grep { !/^(defined|__has_include|__has_include_next|__has_cpp_attribute|__has_builtin|true|false)$/ }
            $rest =~ /\b([A-Za-z_]\w*)\b/g;
    }
}
# How a command sets a macro: its -D and -U words, in order (the last wins), and what the files it forces define.
sub setting {
    my ($command, $macro) = @_;
    my $value = '';
    my @words = @{ $command // [] };
    for my $index (0 .. $#words) {
        my $word = $words[$index];
        $word .= $words[$index + 1] if $word =~ /^-[DU]$/ && $index < $#words;
        $value = $word if $word =~ /^-[DU]\Q$macro\E(=|$)/;
    }
    return $value;
}
my %forcedOfCommand;
for my $target (keys %forced) {
    $forcedOfCommand{ $command{$target} // '' } = [keys %{ $forced{$target} }] if $command{$target};
}
sub switchedIn {
    my ($file, $via) = @_;
    for my $macro (keys %{ $tests{$via} }) {
        return 1 if grep { $defines{$macro}{$_} } ($file, @{ $reaches{$file} });
        return 1 if setting(commandFor($file), $macro) ne setting(commandFor($via), $macro);
        my @forcedFiles = @{ $forcedOfCommand{ commandFor($file) // '' } // [] };
        return 1 if grep { my $path = normalize($_) // ''; $path =~ s{^\Q$root\E/}{}; $defines{$macro}{$path} }
            @forcedFiles;
    }
    return 0;
}
my %isSuspect = map { $_ => 1 } @suspects;
my @switchedReaders;
for my $file (sort keys %reaches) {
    next if $isSuspect{$file} || !isProject(standIn($file) // '');
    for my $via (@{ $reaches{$file} }) {
        next if $via =~ /^qt:/ || !$tests{$via} || !$reachSet{$via};
        next unless grep { !$reachSet{$via}{$_} && defined ruleFor($via, $_) } @{ $reaches{$file} };
        next unless switchedIn($file, $via);
        push @switchedReaders, $file;
        last;
    }
}

# For each suspect, and each file that may switch on another's includes, the compiler's own include tree (clang -H):
# each file it opened, under the file that opened it. A forbidden place is blamed on the deepest file on its way that
# may not reach it: on that file itself when it reaches the place read alone (judged there), else here, with the
# includer that switched the include on. A suspect is blamed for what no file on the way explains.
my %blamedSwitched;
for my $file (@suspects, @switchedReaders) {
    my $suspect = $isSuspect{$file};
    # Read as the scan read it, with every include folder after the file's own.
    my ($ok, @lines) = includeTree($file, widened($file));
    my @way = ($file);
    my @paths = ($file);
    my (%blamed, $qtReported, $accounted);
    for my $line (@lines) {
        my ($dots, $path) = $line =~ /^(\.+) (\S.*)$/ or next;
        my $depth = length $dots;
        my $place = liesAt($path =~ m{^/} ? $path : "$root/$path");
        $#way = $depth - 1;
        $#paths = $depth - 1;
        $way[$depth] = $place // '';
        $paths[$depth] = $path;
        next unless defined $place && $place ne $file;
        my ($deepest) = grep { $way[$_] ne '' && $way[$_] !~ /^qt:/ && $way[$_] ne $place
            && defined ruleFor($way[$_], $place) } reverse 1 .. $depth - 1;
        if (defined $deepest) {
            my $opener = $way[$deepest];
            $accounted = 1 if $suspect && defined ruleFor($file, $place);
            next if $reachSet{$opener} && $reachSet{$opener}{$place};
            # What the opener reaches through another file it may not reach goes with that file.
            next if grep { $way[$_] ne '' && ($way[$_] =~ /^qt:/ ? $place =~ /^qt:/ : defined ruleFor($opener, $way[$_])) }
                $deepest + 1 .. $depth - 1;
            next if $blamedSwitched{"$opener\0$place"}++;
            my $next = $deepest + 1 < $depth ? $deepest + 1 : $depth;
            my $named = $way[$next] ne '' ? $way[$next] : $place;
            my $at = lineNaming($opener, $paths[$next], $named =~ s/^qt://r);
            push @hits, "$opener" . (defined $at ? ":$at" : '') . ": includes "
                . ($place =~ /^qt:(.*)$/ ? "Qt ($1)" : $place) . ': ' . ruleFor($opener, $place)
                . " (where $file includes it)";
            next;
        }
        next unless $suspect;
        my $rule = ruleFor($file, $place) // next;
        my @between = grep { $_ ne '' } @way[1 .. $depth - 1];
        if (grep { $_ !~ /^qt:/ && defined violation($file, $_) } @between) {
            $accounted = 1;
            next;
        }
        if ($place =~ /^qt:/ && grep { /^qt:/ } @between) {
            $accounted = 1;
            next;
        }
        $accounted = 1;
        next if $blamed{$place}++;
        my $through = $between[0];
        my $named = defined $through ? $through : $place;
        my $line = lineNaming($file, @{ $named{"$file\0$named"} // [] }, $named =~ s/^qt://r);
        if ($place =~ /^qt:(.*)$/) {
            next if $qtReported++;
            push @hits, "$file" . (defined $line ? ":$line" : '') . ": includes Qt ($1): $rule";
            next;
        }
        push @hits, "$file" . (defined $line ? ":$line" : '') . ": includes $place: $rule"
            . (defined $through ? " (through $through)" : '');
    }
    next if !$suspect || $accounted;
    # The scan found a forbidden place that the compiler's tree does not show: never dropped without a name.
    my ($place) = grep { defined ruleFor($file, $_) } @{ $reaches{$file} };
    push @hits, "$file: reaches " . ($place =~ /^qt:(.*)$/ ? "Qt ($1)" : $place) . ': ' . ruleFor($file, $place)
        . ($ok ? ' (the compiler\'s include tree does not show through which file)'
               : ' (the compiler could not read it as a tree)');
}

# ---- A unity unit compiles its sources one after another: a macro one defines switches on what a later one includes.
# Each unit is read as the build compiles it; a place it reaches that none of its sources reaches read alone is blamed
# on the deepest file on its way that may not reach it, naming the earlier sources that define what that file tests.
my %unitReaches;
{
    my @units = sort grep { -f $_ } keys %units;
    my ($unitReads) = @units ? scan(\@units, sub { $units{ $_[0] }{command} }) : ({});
    for my $unit (@units) {
        my @sources = @{ $units{$unit}{sources} };
        my %alone = map { $_ => 1 } @sources, map { @{ $reaches{$_} // [] } } @sources;
        my %places = map { my $place = liesAt($_); defined $place ? ($place => 1) : () } @{ $unitReads->{$unit} // [] };
        $unitReaches{$unit} = \%places;
        # A file outside the project a target compiles is refused as such, not for what it includes.
        my @judged = grep { isProject(standIn($_) // '') } @sources;
        next unless grep { my $place = $_; !$alone{$place} && grep { defined ruleFor($_, $place) } @judged }
            keys %places;
        my %isSource = map { pathOf($_) => $_ } @sources;
        my ($ok, @lines) = includeTree($unit, $units{$unit}{command});
        my (@way, @paths, @before, %blamed);
        for my $line (@lines) {
            my ($dots, $path) = $line =~ /^(\.+) (\S.*)$/ or next;
            my $depth = length $dots;
            my $full = $path =~ m{^/} ? $path : "$root/$path";
            $#way = $depth - 1;
            $#paths = $depth - 1;
            $paths[$depth] = $path;
            if ($depth == 1) {
                $way[1] = $isSource{ normalize($full) // '' } // liesAt($full) // '';
                push @before, $way[1];
                next;
            }
            my $place = liesAt($full);
            $way[$depth] = $place // '';
            next if !defined $place || $alone{$place};
            my ($deepest) = grep { $way[$_] ne '' && $way[$_] !~ /^qt:/ && isProject(standIn($way[$_]) // '')
                && defined ruleFor($way[$_], $place) } reverse 1 .. $depth - 1;
            next unless defined $deepest;
            my $opener = $way[$deepest];
            # Through a file the opener may not reach, the place goes with that file.
            next if grep { $way[$_] ne '' && defined ruleFor($opener, $way[$_]) } $deepest + 1 .. $depth - 1;
            next if $blamed{"$opener\0$place"}++;
            my $next = $deepest + 1;
            my $at = lineNaming($opener, $paths[$next], $way[$next] ne '' ? $way[$next] =~ s/^qt://r : ());
            my @tested = (keys %{ $tests{ $way[1] } // {} }, keys %{ $tests{$opener} // {} });
            my @definers = grep { my $earlier = $_; $earlier ne $way[1] && grep { $defines{$_}{$earlier} } @tested }
                @before;
            push @hits, "$opener" . (defined $at ? ":$at" : '') . ': includes '
                . ($place =~ /^qt:(.*)$/ ? "Qt ($1)" : $place) . ': ' . ruleFor($opener, $place)
                . " (where $units{$unit}{target} compiles it in one unit after "
                . (@definers ? join(', ', @definers) : 'the sources before it') . ')';
        }
    }
}

# ---- Inside every folder of App, Core and Platform with sub-folders, rooms (its sub-folders, and its own top) include
# one another in one direction only; the layers' own folders stand in floors above.
# What a room's file reaches through a file of its own room that reaches it too is that file's doing: each file is
# blamed for what it reaches itself. Of two rooms that reach each other, the side fewer files take is blamed.
{
    # Each folder holding the path, below a layer's root, with the path's room in it.
    my $roomsOf = sub {
        my ($path) = @_;
        return () unless $path =~ m{^(?:App|Core|Platform)/};
        my @parts = split m{/}, $path;
        my @rooms;
        for my $depth (2 .. $#parts) {
            my $folder = join('/', @parts[0 .. $depth - 1]);
            push @rooms, [$folder, $depth == $#parts ? "$folder\'s top" : "$folder/$parts[$depth]"];
        }
        return @rooms;
    };
    my $roomIn = sub {
        my ($path, $folder) = @_;
        my ($room) = map { $_->[1] } grep { $_->[0] eq $folder } $roomsOf->($path);
        return $room;
    };
    my %takers;  # "room\0other room" => {file => the first place of the other room it reaches itself}
    for my $file (sort keys %reaches) {
        for my $held ($roomsOf->($file)) {
            my ($folder, $room) = @$held;
            for my $place (@{ $reaches{$file} }) {
                next if $place =~ /^qt:/;
                my $toRoom = $roomIn->($place, $folder) // next;
                next if $toRoom eq $room;
                next if grep {
                    $_ ne $file && $_ !~ /^qt:/ && ($roomIn->($_, $folder) // '') eq $room && $reachSet{$_}
                        && $reachSet{$_}{$place} && !$reachSet{$_}{$file}
                } @{ $reaches{$file} };
                $takers{"$room\0$toRoom"}{$file} //= $place;
            }
        }
    }
    for my $pair (sort keys %takers) {
        my ($from, $to) = split /\0/, $pair;
        my $back = $takers{"$to\0$from"} or next;
        my $here = $takers{$pair};
        my $blamed = keys %$here < keys %$back || (keys %$here == keys %$back && $from lt $to);
        next unless $blamed;
        my ($example) = sort keys %$back;
        for my $file (sort keys %$here) {
            my $place = $here->{$file};
            # Reached through a file of a third room: the include of the first on the way is named.
            my ($through) = grep {
                $_ ne $place && $_ !~ /^qt:/ && $reachSet{$_} && $reachSet{$_}{$place} && !$reachSet{$_}{$file}
            } @{ $reaches{$file} };
            my $named = $through // $place;
            my $line = lineNaming($file, @{ $named{"$file\0$named"} // [] }, $named);
            push @hits, "$file" . (defined $line ? ":$line" : '') . ": includes $place: $to includes $from "
                . "($example), so $from includes nothing of $to" . (defined $through ? " (through $through)" : '');
        }
    }
}

# ---- What the build read for each unit it compiled (ninja's record) lies among what the scan found for that unit.
if (-f "$build/.ninja_deps" && -f "$build/build.ninja") {
    my $deps = `ninja -C '$build' -t deps 2>/dev/null`;
    for my $record (split /\n(?=\S)/, $deps) {
        my ($object, @paths) = split /\n\s*/, $record;
        next unless defined $object && $object =~ /^(\S+\.o): #deps \d+, deps mtime \d+ \(VALID\)/;
        $object = $1;
        (my $relative = $object) =~ s{^\Q$build\E/}{};
        (my $unit = "$build/$relative") =~ s/\.o$//;
        my $compiled = $units{$unit} or next;
        my @sources = @{ $compiled->{sources} };
        my %found = (map { $_ => 1 } @sources, map { @{ $reaches{$_} // [] } } @sources);
        %found = (%found, %{ $unitReaches{$unit} // {} });
        for my $path (@paths) {
            my $place = liesAt($path =~ m{^/} ? $path : "$build/$path") // next;
            next if $place =~ /^qt:/ || $found{$place};
            push @hits, "$relative: the build read $place, which the scan of its sources never reached";
        }
    }
}

# One fault seen by two rules (a link named and run) is told once.
my %told;
@hits = grep { !$told{$_}++ } @hits;
print "$_\n" for @hits;
exit(@hits ? 1 : 0);
