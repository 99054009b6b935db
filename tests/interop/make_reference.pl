#!/usr/bin/perl
# Writes a 64-record reference .pdb with Palm::PDB, the other way round:
# our tool must take its header and record attributes as they are.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

my $pdb = Palm::Raw->new;
$pdb->{name} = "Perl Reference";
$pdb->{type} = "Dict";
$pdb->{creator} = "K418";
$pdb->{ctime} = 1000000000;
$pdb->{mtime} = 1000000100;
$pdb->{baktime} = 1000000200;
for my $i (1 .. 64) {
    my $r = $pdb->append_Record();
    $r->{data} = "\0" x ($i == 1 ? 24 : 14);
    $r->{category} = $i % 16;
    $r->{attributes}{dirty} = 1 if $i % 2;
    $r->{id} = 5000 + $i;
}
$pdb->Write($ARGV[0]);
