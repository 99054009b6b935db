#!/usr/bin/perl
# Describes a .pdb as an independent reader (Palm::PDB) sees it.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

my $pdb = Palm::PDB->new;
$pdb->Load($ARGV[0]);
printf "name=%s\n", $pdb->{name};
printf "dates=%d %d %d\n", $pdb->{ctime}, $pdb->{mtime}, $pdb->{baktime};
printf "type=%s creator=%s\n", unpack("H8", $pdb->{type}), $pdb->{creator};
printf "records=%d\n", scalar @{ $pdb->{records} };
my $i = 0;
for my $r (@{ $pdb->{records} }) {
    my $a = $r->{attributes} || {};
    my $byte = ($a->{expunged} ? 0x80 : 0) | ($a->{dirty} ? 0x40 : 0) | ($a->{busy} ? 0x20 : 0)
        | ($a->{private} ? 0x10 : 0) | ($r->{category} || 0);
    printf "%d size=%d attr=%02x id=%d\n", ++$i, length($r->{data}), $byte, $r->{id};
}
