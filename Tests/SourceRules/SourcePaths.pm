# Path helpers the whole-tree checks share.
package SourcePaths;
use strict;
use warnings;
use Exporter qw(import);
our @EXPORT_OK = qw(normalize);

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

1;
