#!/usr/bin/perl
# GCC 12 destroys a lambda written inside a co_await expression twice when its captures have destructors (a
# double free). Name such a lambda first and move it in. Lambdas that capture only by reference, or `this`, have
# nothing to destroy and may stay inline. This check refuses the rest anywhere in our sources.
use strict;
use warnings;
use File::Find;

my $root = shift @ARGV or die "usage: $0 <source root>\n";
my @hits;
find(sub {
    return unless /\.(cpp|hpp)$/;
    my $path = $File::Find::name;
    return if substr($path, length $root) =~ m{/(out|build|\.git)/};
    open(my $fh, '<', $_) or return;
    local $/;
    my $text = <$fh>;
    close $fh;
    $text =~ s{//[^\n]*}{}g;
    $text =~ s{/\*.*?\*/}{}gs;
    $text =~ s{"(?:\\.|[^"\\\n])*"}{""}g;
    while ($text =~ /co_await\b([^;]*)/g) {
        my $operand = $1;
        while ($operand =~ /\[([^\[\]]*)\]\s*(?:\([^()]*\)\s*)?(?:mutable\s*)?(?:->\s*[\w:<>\s,]+?\s*)?\{/g) {
            my $captures = $1;
            next if $captures =~ /^\s*(?:(?:&\w*|\*?this)\s*(?:,\s*|$))*$/;
            my $line = 1 + (() = substr($text, 0, pos($text)) =~ /\n/g);
            push @hits, "$path: a lambda with owning captures inside a co_await expression (near line $line)";
        }
    }
}, "$root/Core", "$root/Platform", "$root/App", "$root/Tests");
print "$_\n" for @hits;
exit(@hits ? 1 : 0);
