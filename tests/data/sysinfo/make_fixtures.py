#!/usr/bin/env python3
"""Writes the machine trees that the system information tests point the library at.

Each folder stands for the root of one machine: the files below it are what that machine would
show under /sys, /proc and /etc. Run from this folder; the output is committed.
"""
import os
import shutil
import struct


def put(root, path, data):
    full = os.path.join(root, path.lstrip('/'))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def smbios(stype, handle, formatted, strings=()):
    body = bytes([stype, 4 + len(formatted)]) + struct.pack('<H', handle) + formatted
    tail = b''.join(s.encode() + b'\0' for s in strings)
    return body + (tail + b'\0' if strings else b'\0\0')


def bios():
    # vendor 1, version 2, start segment, release date 3, rom size, characteristics (8), ext (2), major, minor
    f = bytes([1, 2]) + struct.pack('<H', 0xE800) + bytes([3, 0xFF]) + bytes(8) + bytes(2) + bytes([5, 17])
    return smbios(0, 0, f, ['  American Megatrends Inc. ', 'F12 ', ' 03/14/2019'])


def board(serial_number=0):
    # manufacturer 1, product 2, version 3, serial (string number given)
    return smbios(2, 2, bytes([1, 2, 3, serial_number]), ['Gigabyte Technology Co., Ltd.', 'Z390 UD', 'x.x'])


def cache(handle, installed):
    # socket designation, configuration (2), maximum size (2), installed size (2)
    return smbios(7, handle, bytes([1]) + struct.pack('<HHH', 0x180, installed, installed), ['L%d-Cache' % handle])


def memory(handle, speed, installed):
    # socket, bank connections, current speed, type (2), installed size, enabled size, error status
    return smbios(6, handle, bytes([1, 0x01, speed]) + struct.pack('<H', 0) + bytes([installed, installed, 0]),
                  ['DIMM%d' % handle])


END = smbios(127, 0xFFFF, b'')


def edid(name, serial, blocks=2):
    e = bytearray(128)
    e[0:8] = b'\x00\xff\xff\xff\xff\xff\xff\x00'
    # detailed timing 1920x1080 at 60 Hz: 148.5 MHz, blanking 280 x 45
    e[54:72] = bytes([0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x40, 0x84,
                      0x63, 0x00, 0x00, 0x1E])
    e[72:90] = bytes([0, 0, 0, 0xFC, 0]) + (name + '\n').ljust(13).encode()
    e[90:108] = bytes([0, 0, 0, 0xFF, 0]) + (serial + '\n').ljust(13).encode()
    e[108:126] = bytes([0, 0, 0, 0xFD, 0]) + bytes([56, 76, 30, 83, 17]) + b'\n' + b' ' * 7
    e[126] = blocks - 1
    e[127] = (-sum(e[:127])) & 0xFF
    return bytes(e) + bytes(128) * (blocks - 1)


CPUINFO = ''.join(
    'processor\t: %d\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-9400F CPU @ 2.90GHz\n'
    'cpu MHz\t\t: 2904.012\ncache size\t: 9216 KB\n\n' % i for i in range(2))
MEMINFO = 'MemTotal:       16318020 kB\nMemFree:         1048576 kB\nMemAvailable:    8388608 kB\n'
OS_RELEASE = 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\nNAME="Debian GNU/Linux"\nVERSION_ID="12"\n'
INPUT = '''I: Bus=0019 Vendor=0000 Product=0001 Version=0000
N: Name="Power Button"
H: Handlers=kbd event0
B: EV=3

I: Bus=0011 Vendor=0001 Product=0001 Version=ab41
N: Name="AT Translated Set 2 keyboard"
H: Handlers=sysrq kbd leds event1
B: EV=120013

I: Bus=0003 Vendor=046d Product=c077 Version=0111
N: Name="Logitech USB Optical Mouse"
H: Handlers=mouse0 event2
B: EV=17

I: Bus=0003 Vendor=04d9 Product=0169 Version=0110
N: Name="USB Keyboard"
H: Handlers=sysrq kbd leds event3
B: EV=120013
'''


def common(root, cache_sizes=None):
    put(root, '/proc/cpuinfo', CPUINFO)
    put(root, '/proc/meminfo', MEMINFO)
    put(root, '/proc/uptime', '90061.50 170000.00\n')
    put(root, '/etc/os-release', OS_RELEASE)
    put(root, '/proc/bus/input/devices', INPUT)
    for index, (level, size) in enumerate(cache_sizes or []):
        put(root, '/sys/devices/system/cpu/cpu0/cache/index%d/level' % index, '%d\n' % level)
        put(root, '/sys/devices/system/cpu/cpu0/cache/index%d/size' % index, size + '\n')


def full(root):
    common(root, [(1, '32K'), (1, '32K'), (2, '256K'), (3, '9216K')])
    table = bios() + board() + cache(0x10, 0x20) + cache(0x11, 0x100) + cache(0x12, 0x8000 | 144) \
        + memory(0x20, 60, 0x86) + memory(0x21, 70, 0x7F) + memory(0x22, 60, 0x05) + END
    put(root, '/sys/firmware/dmi/tables/DMI', table)
    put(root, '/sys/firmware/dmi/tables/smbios_entry_point', b'_SM3_\x00\x18\x03\x02' + bytes(15))
    put(root, '/sys/class/drm/card0/device/uevent', 'DRIVER=i915\nPCI_ID=8086:3E92\n')
    put(root, '/sys/class/drm/card0-HDMI-A-1/status', 'connected\n')
    put(root, '/sys/class/drm/card0-HDMI-A-1/modes', '1920x1080\n1280x720\n')
    put(root, '/sys/class/drm/card0-HDMI-A-1/edid', edid('DELL U2412M', 'YPPY0123ABC'))
    put(root, '/sys/class/drm/card0-DP-1/status', 'disconnected\n')
    put(root, '/sys/class/graphics/fb0/bits_per_pixel', '32\n')
    put(root, '/proc/asound/cards', ' 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n'
        '                      HDA Intel PCH at 0xa1230000 irq 130\n')
    for name, rx, addr in [('docker0', '5000', '02:42:ac:11:00:01'), ('enp3s0', '123456', '1c:1b:0d:aa:bb:cc')]:
        d = '/sys/class/net/%s/' % name
        put(root, d + 'type', '1\n')
        put(root, d + 'operstate', 'up\n')
        put(root, d + 'address', addr + '\n')
        put(root, d + 'speed', '1000\n')
        put(root, d + 'statistics/rx_bytes', rx + '\n')
    put(root, '/sys/class/net/enp3s0/device/uevent', 'DRIVER=r8169\n')
    put(root, '/sys/block/sda/removable', '0\n')
    put(root, '/sys/block/sda/device/vendor', 'ATA     \n')
    put(root, '/sys/block/sda/device/model', 'Samsung SSD 860 \n')
    put(root, '/sys/block/sda/sda1/partition', '1\n')
    put(root, '/sys/block/sr0/removable', '1\n')
    put(root, '/sys/block/sr0/device/vendor', 'HL-DT-ST\n')
    put(root, '/sys/block/sr0/device/model', 'DVDRAM GH24NSD1\n')
    put(root, '/sys/block/loop0/removable', '0\n')
    put(root, '/proc/mounts', '/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n/dev/sda1 /var/lib/x ext4 rw 0 0\n'
        '/dev/sr0 /media/cd iso9660 ro 0 0\n/dev/loop0 /snap/core squashfs ro 0 0\n')


def truncated(root):
    # A cache, then a structure that claims a length of 2: the walk must stop there, not loop.
    common(root, [(1, '32K')])
    table = bios() + cache(0x10, 0x40) + bytes([2, 2, 0, 0]) + board(4) + END
    put(root, '/sys/firmware/dmi/tables/DMI', table)


def nodmi(root):
    common(root, [(1, '48K'), (1, '32K'), (2, '1280K'), (3, '12M')])


def dmiid(root):
    common(root)
    d = '/sys/class/dmi/id/'
    for name, value in [('board_vendor', 'ASUSTeK COMPUTER INC.'), ('board_name', 'PRIME B450M-A'),
                        ('board_version', 'Rev X.0x'), ('bios_vendor', 'American Megatrends Inc.'),
                        ('bios_version', '2006'), ('bios_release', '5.14'), ('bios_date', '11/13/2019')]:
        put(root, d + name, value + '\n')
    # board_serial is readable by root only: absent here.


for name, make in [('full', full), ('truncated', truncated), ('nodmi', nodmi), ('dmiid', dmiid)]:
    shutil.rmtree(name, ignore_errors=True)
    make(name)
