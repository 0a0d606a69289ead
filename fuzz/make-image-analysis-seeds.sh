#!/usr/bin/env bash
# Regenerates the seed inputs of image_analysis_fuzzer from images made by real tools:
# FAT12/16/32 (mkfs.fat), NTFS (mkntfs), MBR partition tables (sfdisk), ISO 9660
# (xorriso and genisoimage), a Nero image (the ISO volume with a Nero trailer after it),
# raw 2352-byte CD sectors (.bin) and .ifu files with their offset info block.
# Each seed is one byte, the user's read-only choice (128) plus the partition chooser's
# answer (0 to 5: an entry, or 4 and 5 for none), then the head of the
# image: 4 KiB of a disk image, 36 KiB of a CD image (through the ISO primary volume
# descriptor at 32768), 38 KiB of the raw sectors (their descriptor lies at 37648).
#   fuzz/make-image-analysis-seeds.sh [FOLDER]   (default tests/inputs/image_analysis_fuzzer)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-tests/inputs/image_analysis_fuzzer}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$PATH:/usr/sbin:/sbin"
export SOURCE_DATE_EPOCH=946684800  # fixed times in the ISO volumes
mkdir -p "$out"

# seed NAME CHOICE FILE BYTES [TRAILER]: the chooser byte, the file's first BYTES
# bytes and, when given, the trailer file after them.
seed() {
  local name=$1 choice=$2 file=$3 bytes=$4 trailer=${5:-}
  {
    printf "\\$(printf '%03o' "$choice")"
    head -c "$bytes" "$file"
    [ -z "$trailer" ] || cat "$trailer"
  } > "$out/$name"
}

# A sparse file of SIZE bytes.
blank() { rm -f "$1"; truncate -s "$2" "$1"; }

# Little-endian and big-endian integers as raw bytes.
le() { local value=$1 count=$2; for ((i = 0; i < count; i++)); do
         printf "\\$(printf '%03o' $(((value >> (8 * i)) & 255)))"; done; }
be() { local value=$1 count=$2; for ((i = count - 1; i >= 0; i--)); do
         printf "\\$(printf '%03o' $(((value >> (8 * i)) & 255)))"; done; }

# File systems on whole disks.
blank "$work/fat12.img" 1474560
mkfs.fat --invariant -i 12121212 -F 12 -n FLOPPY "$work/fat12.img" >/dev/null
seed fat12-floppy 0 "$work/fat12.img" 4096
blank "$work/fat16.img" $((32 << 20))
mkfs.fat --invariant -i 16161616 -F 16 -n FAT16 "$work/fat16.img" >/dev/null
seed fat16-disk 128 "$work/fat16.img" 4096
blank "$work/fat32.img" $((40 << 20))
mkfs.fat --invariant -i 32323232 -F 32 -s 1 -n FAT32 "$work/fat32.img" >/dev/null
seed fat32-disk 0 "$work/fat32.img" 4096
blank "$work/ntfs.img" $((8 << 20))
mkntfs -F -Q -T -q -L NTFS "$work/ntfs.img" >/dev/null 2>&1
printf '\x11\x22\x33\x44\x55\x66\x77\x88' |  # a fixed serial number, so seeds stay the same
  dd of="$work/ntfs.img" bs=1 seek=72 conv=notrunc status=none
seed ntfs-disk 0 "$work/ntfs.img" 4096

# Partition tables: two partitions (the chooser picks the second), and four with an
# extended one (the chooser picks the last, read-only asked for).
blank "$work/mbr2.img" $((16 << 20))
printf 'label: dos\nlabel-id: 0x51515151\n2048,8192,6\n10240,,83\n' | sfdisk -q "$work/mbr2.img"
seed mbr-two-partitions 1 "$work/mbr2.img" 4096
blank "$work/mbr4.img" $((16 << 20))
printf 'label: dos\nlabel-id: 0x52525252\n2048,2048,7\n4096,2048,b,*\n6144,2048,82\n8192,,5\n' | sfdisk -q "$work/mbr4.img"
seed mbr-four-partitions 131 "$work/mbr4.img" 4096

# CD images: ISO 9660 volumes of a few files.
mkdir -p "$work/tree/docs"
echo "readme" > "$work/tree/README.TXT"
echo "notes" > "$work/tree/docs/NOTES.TXT"
find "$work/tree" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
xorriso -as mkisofs -quiet -V QUILLON_CD -o "$work/xorriso.iso" "$work/tree" 2>/dev/null
seed iso-xorriso 0 "$work/xorriso.iso" 36864
# genisoimage stamps the volume with the current time (its dates differ on each run).
genisoimage -quiet -J -r -V GENISO -o "$work/genisoimage.iso" "$work/tree" 2>/dev/null
seed iso-genisoimage 0 "$work/genisoimage.iso" 36864

# Nero: the track's data from the file's start (so the ISO volume is where a plain .iso
# has it), then the image's description, which nothing here interprets: a chunk list
# (here only its end, "END!" with length 0) and the footer "NER5" with the list's offset
# (64-bit, big-endian), taken in the seed's own shortened file.
data=36864
{ printf 'END!'; be 0 4; printf 'NER5'; be $data 8; } > "$work/nero-trailer"
seed nrg-iso 0 "$work/xorriso.iso" $data "$work/nero-trailer"

# Raw CD sectors (.bin of a CUE/BIN pair): every 2048-byte sector of the ISO in a
# 2352-byte mode 1 sector: sync pattern, address (minute, second, frame in BCD, from
# 00:02:00), mode byte, the data, and zero bytes where EDC and ECC would be (nothing
# here checks them).
bcd() { printf "\\$(printf '%03o' $(((($1 / 10) << 4) | ($1 % 10))))"; }
sectors=$(( ($(stat -c %s "$work/xorriso.iso") + 2047) / 2048 ))
for ((s = 0; s < sectors && s < 18; s++)); do
  frame=$((s + 150))
  printf '\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00'
  bcd $((frame / 4500)); bcd $((frame / 75 % 60)); bcd $((frame % 75)); printf '\x01'
  dd if="$work/xorriso.iso" bs=2048 skip=$s count=1 status=none
  head -c 288 /dev/zero
done > "$work/raw.bin"
seed bin-raw-sectors 0 "$work/raw.bin" 38912

# .ifu: the disk's data from the file's start, then the 164-byte offset info block:
# start and end offset (64-bit, little-endian) at 16 and 24, signature 0xBB66 at 162.
ifu_block() {
  head -c 16 /dev/zero; le "$1" 8; le "$2" 8; head -c 130 /dev/zero; printf '\x66\xbb'
}
ifu_block 0 1474560 > "$work/ifu-floppy"
seed ifu-fat12 0 "$work/fat12.img" 4096 "$work/ifu-floppy"
blank "$work/blank.img" 1474560  # no boot sector: the block's length makes it a floppy
seed ifu-blank-floppy 0 "$work/blank.img" 512 "$work/ifu-floppy"
ifu_block 0 $((16 << 20)) > "$work/ifu-disk"
seed ifu-mbr 1 "$work/mbr2.img" 4096 "$work/ifu-disk"
