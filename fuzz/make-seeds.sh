#!/usr/bin/env bash
# Makes the seed inputs of the fuzz targets in fuzz/corpus/ from real cards
# (mkfs.fat, filled by mtools) and real files. The card seeds keep only the
# start of each card up to its last nonzero sector; the fuzz card adds the
# zeros behind. Run once after changing it; the seeds are committed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="$root/fuzz/corpus"
cli="${KLEMMICK_BUILD:-$root/build}/cli/klemmick-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Cuts an image after its last sector that is not all zeros.
trim() {
  python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
end = len(data.rstrip(b'\0'))
end = (end + 511) // 512 * 512
open(sys.argv[2], 'wb').write(data[:end])
PY
}

# A partition table with one entry of type $2 at sector $3 of $4 sectors.
mbr() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import struct, sys
path, kind, start, count = sys.argv[1], int(sys.argv[2], 0), int(sys.argv[3]), int(sys.argv[4])
with open(path, 'r+b') as f:
    f.seek(446)
    f.write(struct.pack('<B3sB3sII', 0, b'\0\0\0', kind, b'\0\0\0', start, count))
    f.seek(510)
    f.write(b'\x55\xaa')
PY
}

fill() {  # image@@offset: folders, long names, a fragmented file, attributes
  local img="$1"
  printf 'hello' > "$work/a.txt"
  head -c 3000 /dev/urandom > "$work/b.bin"
  head -c 9000 /dev/urandom > "$work/c.bin"
  mmd -i "$img" ::/DCIM ::/DCIM/100MEDIA "::/Long Folder Name"
  mcopy -i "$img" "$work/a.txt" "::/readme.txt"
  mcopy -i "$img" "$work/b.bin" "::/DCIM/100MEDIA/Picture 0001.jpg"
  mcopy -i "$img" "$work/b.bin" "::/gap.bin"
  mcopy -i "$img" "$work/c.bin" "::/Long Folder Name/a fairly long file name.dat"
  mdel -i "$img" "::/gap.bin"
  mcopy -i "$img" "$work/c.bin" "::/fragmented.bin"
  mattrib -i "$img" +r +h "::/readme.txt"
}

mkdir -p "$corpus"/{cards,layouts,regfile,devicedescription,notificationstore,databasestore,rulesetfile,devicepath}

# Every card is 64 MiB, the size of the fuzz card, so its volume fills it.
sectors=131072
# FAT12, whole device, 32 KiB clusters.
mkfs.fat -C -F 12 -s 64 "$work/fat12.img" $((sectors / 2)) >/dev/null
fill "$work/fat12.img"
# FAT16 behind a partition table at sector 63.
truncate -s 64M "$work/fat16.img"
mbr "$work/fat16.img" 0x06 63 $((sectors - 63))
mkfs.fat -F 16 --offset=63 -h 63 "$work/fat16.img" $(((sectors - 63) / 2)) >/dev/null
fill "$work/fat16.img@@32256"
# FAT32, whole device, small clusters, one FAT.
mkfs.fat -C -F 32 -s 1 -f 1 "$work/fat32.img" $((sectors / 2)) >/dev/null
fill "$work/fat32.img"
# A card partitioned twice: an old FAT16 at 63 with files, then a new
# table at 2048 and a FAT32 there; the old boot sector stays behind.
truncate -s 64M "$work/twice.img"
mbr "$work/twice.img" 0x06 63 $((sectors - 63))
mkfs.fat -F 16 --offset=63 -h 63 "$work/twice.img" $(((sectors - 63) / 2)) >/dev/null
fill "$work/twice.img@@32256"
mbr "$work/twice.img" 0x0c 2048 $((sectors - 2048))
mkfs.fat -F 32 -s 1 -f 1 --offset=2048 -h 2048 "$work/twice.img" $(((sectors - 2048) / 2)) >/dev/null
fill "$work/twice.img@@1048576"

# Two folders whose short names differ only in bytes 0x90 and 0x8F, which
# Windows-1252 (the fuzz device's short-name code page) leaves undefined: both
# decode to the same name. Each has a subfolder and files of the same names.
mkfs.fat -C -F 16 -s 4 "$work/alike.img" $((sectors / 2)) >/dev/null
fill "$work/alike.img"
mmd -i "$work/alike.img" ::/FOLDX ::/FOLDY ::/FOLDX/SUB ::/FOLDY/SUB
for folder in FOLDX FOLDY; do
  mcopy -i "$work/alike.img" "$work/b.bin" "::/$folder/SUB/IN.TXT"
  mcopy -i "$work/alike.img" "$work/c.bin" "::/$folder/F0.BIN"
done
python3 - "$work/alike.img" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
for name, byte in ((b'FOLDX', 0x90), (b'FOLDY', 0x8F)):
    at = data.find(name + b' ' * (11 - len(name)) + b'\x10')
    data[at + len(name) - 1] = byte
open(path, 'wb').write(data)
PY

# Whole cards for the walks; for the layout targets the first 64 KiB of
# each volume, behind what comes before it.
for card in "fat12 0" "fat16 32256" "fat32 0" "twice 1048576" "alike 0"; do
  set -- $card
  trim "$work/$1.img" "$corpus/cards/$1"
  head -c $(($2 + 65536)) "$corpus/cards/$1" > "$corpus/layouts/$1"
done

cp "$root/resources/demo/registry.reg" "$corpus/regfile/demo.reg"
cat > "$corpus/regfile/types.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Seed]
@="default"
"String"="text with \"quotes\" and \\ backslash"
"Dword"=dword:0000002a
"Binary"=hex:00,01,02,ff
"Expand"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00
"Multi"=hex(7):61,00,00,00,62,00,00,00,00,00
"BigEndian"=hex(5):00,00,00,2a
"Resources"=hex(8):01,00,00,00
"Gone"=-

[-HKEY_CURRENT_USER\Software\Removed]
REG

"$cli" mkdevice "$work/demo" --demo >/dev/null
cp "$work/demo/device.toml" "$corpus/devicedescription/demo.toml"
cp "$work/demo/notifications.db" "$corpus/notificationstore/demo.db"
cp "$work/demo/databases.db" "$corpus/databasestore/demo.db"
printf '[screen]\nwidth = 480\nheight = 640\n' > "$corpus/devicedescription/screen.toml"
cp "$root/resources/installer/medium/voltanic.ini" "$corpus/inifile/voltanic.ini"
printf '\xef\xbb\xbf; a package\r\n[Package]\r\nName=Acme Tool\r\nFolder=Tool\r\nSource=pkg\r\nProgram=tool.exe\r\n[Folders]\r\nData\r\n[Files]\r\ntool.exe\r\nHelp\\tool.htm\r\n' \
  > "$corpus/inifile/crlf.ini"
printf '[Package]\nName=A\\B\nFolder=..\nSource=s\n[Files]\n..\\x\n[files]\n' > "$corpus/inifile/refused.ini"
# The rule sets a new device ships, and one with every list and limit.
KLEMMICK_CLI="$cli" "$root/resources/device/make-rule-sets.sh" "$corpus/rulesetfile"
"$cli" --device "$work/demo" cleanup rules add "Every rule" --start '%WINDOWS%' --include-file '*.tmp' \
  --exclude-file 'keep*' --include-folder '\%CARD1%\Temp' --exclude-folder '%MY_DOCS%' --recurse 0 \
  --min-size 1 --max-size 5000000000 >/dev/null
cp "$work/demo/store/Program Files/Klemmick/FSCRules/Every rule.fsc" "$corpus/rulesetfile/"
# Device paths in the spellings users write, and names for the case rule.
printf '/Program Files/Klemmick' > "$corpus/devicepath/slashes"
printf '\\Program Files\\.\\Klemmick\\\\' > "$corpus/devicepath/dots"
printf 'Temp\\Old\\..\\..\\..\\Keep' > "$corpus/devicepath/climb"
printf '\xc3\x84nne.txt\xc3\xa4nne.txt' > "$corpus/devicepath/umlauts"
printf 'K\xe2\x84\xaaabc\xe9\xc3' > "$corpus/devicepath/stray"
printf '\\' > "$corpus/devicepath/root"
echo "seeds written to $corpus"
