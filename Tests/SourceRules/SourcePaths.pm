# Path helpers the whole-tree checks share.
package SourcePaths;
use strict;
use warnings;
use Exporter qw(import);
use JSON::PP;
use Text::ParseWords qw(shellwords);
our @EXPORT_OK = qw(normalize targetOf compileCommands);

# A path with its "." and ".." steps taken (an absolute one stays absolute); nothing when it climbs out of the tree.
sub normalize {
    my ($path) = @_;
    my $absolute = $path =~ m{^/};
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
    return ($absolute ? '/' : '') . join('/', @parts);
}

# The target whose flags a file that no compile command names (a header) is read with: the library or test program
# its folder's sources join.
sub targetOf {
    my ($file, $qtFiles, $testDoubles) = @_;
    return 'LumenvaleCore' if $file =~ m{^Core/};
    return $file =~ $testDoubles ? 'LumenvaleTestSupport' : 'LumenvalePlatform' if $file =~ m{^Platform/};
    return 'lumenvale' if $file eq 'App/main.cpp';
    return $file =~ $qtFiles ? 'LumenvaleQt' : 'LumenvaleApp' if $file =~ m{^App/};
    return 'LumenvaleCoreTests' if $file =~ m{^Tests/Core/};
    return 'LumenvalePlatformTests' if $file =~ m{^Tests/Platform/};
    return 'LumenvaleEndToEndTests' if $file =~ m{^Tests/App/EndToEnd/};
    return 'LumenvaleQtTests' if $file =~ m{^Tests/App/} && $file =~ $qtFiles;
    return 'LumenvaleAppTests' if $file =~ m{^Tests/App/};
    # Shared test helpers, the Qt checks, the benches and the tools: the Qt test program sees every include path the
    # tests use.
    return 'LumenvaleQtTests' if $file =~ m{^(Tests|bench|fuzz|tools)/};
    return;
}

# The build's compile commands: [target, file as named, argument list] for each entry of compile_commands.json.
sub compileCommands {
    my ($database) = @_;
    open(my $fh, '<', $database) or die "$database: $!\n";
    local $/;
    my $entries = decode_json(<$fh>);
    close $fh;
    my @commands;
    for my $entry (@$entries) {
        my @words = $entry->{arguments} ? @{ $entry->{arguments} } : shellwords($entry->{command});
        next unless join(' ', @words) =~ m{CMakeFiles/([^/ ]+)\.dir/};
        push @commands, [$1, $entry->{file}, \@words];
    }
    return @commands;
}

1;
