#!/usr/bin/env python3
"""Writes src/dicom/DefaultDictionaryXml.cpp, the built-in `dictionary` XML.

Usage: scripts/gen-dicom-dictionary.py [DICOM.DIC] [OUTPUT.cpp]
Defaults: /usr/share/libdcmtk17/dicom.dic (the data dictionary that Debian's
libdcmtk17 package installs) and src/dicom/DefaultDictionaryXml.cpp.

The text holds
- the two private entries of the system's creator codes (Image xml data),
- every public entry of the DICOM library's dictionary (source DICOM,
  DICOM/retired, DICOM/DICONDE, DICOM/DICOS); the generic group-length,
  private-creator and illegal-group entries are left out,
- the named modules the conversion service cuts out of data sets.

Each entry takes the tag or tag range, the keyword as `xmlname`, the
multiplicity as mincount/maxcount (65535 for "n") and valuegroupsize (2 for
"2-2n", 3 for "3-3n", else 1), and as `name` the keyword with a blank before
each upper-case letter (except the first character) that follows a character
that is not an upper-case letter or is followed by one that is not.

The library's VR codes are mapped onto the value representations the system
knows: either-of-two codes to "US/SS" (xs, lt: LUT data) or "OB/OW" (ox, px),
item and delimitation entries (na) to "N/A", directory-record offsets (up) to
"UL". VRs newer than the system's table convert as their nearest text form:
UC and UR as "UT", OD, OL, OV and UN as "OB" (hexadecimal bytes), SV and UV as
"FD" (the number kept as typed).

Entries are written sorted by lowest group, then lowest element, so that a
range of groups comes before the entries of the single groups inside it.
"""

import sys
from xml.sax.saxutils import quoteattr

VR_MAP = {
    'xs': 'US/SS', 'lt': 'US/SS', 'ox': 'OB/OW', 'px': 'OB/OW', 'na': 'N/A', 'up': 'UL',
    'UC': 'UT', 'UR': 'UT', 'OD': 'OB', 'OL': 'OB', 'OV': 'OB', 'UN': 'OB', 'SV': 'FD', 'UV': 'FD',
}
KNOWN_VRS = {
    'AE', 'AS', 'AT', 'CS', 'DA', 'DS', 'DT', 'FL', 'FD', 'IS', 'LO', 'LT', 'OB', 'OF', 'OW', 'PN',
    'SH', 'SL', 'SQ', 'SS', 'ST', 'TM', 'UI', 'UL', 'US', 'UT', 'US/SS', 'OB/OW', 'N/A',
}

PRIVATE_ITEMS = [
    ('0x000D', '0x00', 'OSTREL_PRIVATE_IDENT_CODE'),
    ('0x000D', '0x00', 'QUENTAR_PRIVATE_IDENT_CODE'),
]

MODULES = [
    ('Patient Module', '0010,0010 0010,0020 0010,0021 0010,0030 0010,0040 0008,1120 0010,0032 0010,1000 '
     '0010,1002 0010,1001 0010,2160 0010,4000 0010,2201 0010,2202 0010,2292 0010,2293 0010,2294 0010,2297 '
     '0010,2298 0010,2299 0012,0062 0012,0063 0012,0064'),
    ('Patient Relationship Module', '0008,1110 0008,1125 0038,0004'),
    ('Patient Identification Module', '0010,0010 0010,0020 0010,0021 0010,1000 0010,1001 0010,1005 0010,1060 '
     '0010,1090'),
    ('Patient Demographic Module', '0010,1010 0010,2180 0040,3001 0010,0030 0010,0032 0010,0040 0010,0050 '
     '0010,0101 0010,1020 0010,1030 0010,1040 0010,1080 0010,1081 0010,2150 0010,2152 0010,2154 0010,2160 '
     '0010,21F0 0010,4000'),
    ('Patient Medical Module', '0010,2000 0010,2110 0010,21A0 0010,21B0 0010,21C0 0010,21D0 0038,0050 0038,0500'),
    ('General Study Module', '0020,000D 0008,0020 0008,0030 0008,0090 0008,0096 0020,0010 0008,0050 0008,1030 '
     '0008,1048 0008,1049 0008,1060 0008,1062 0008,1110 0008,1032'),
    ('Study Relationship Module', '0008,1125 0008,1120 0008,1100 0008,1111 0020,000D 0008,0050'),
    ('Study Identification Module', '0020,0010 0032,0012 0020,1070'),
    ('Study Classification Module', '0032,000A 0032,000C 0032,4000'),
    ('Study Scheduling Module', '0032,1000 0032,1001 0032,1010 0032,1011 0032,1020 0032,1021 0032,1030 '
     '0032,1032 0032,1033 0032,1060 0032,1064 0032,1070'),
    ('Study Acquisition Module', '0032,1040 0032,1041 0008,0020 0008,0030 0032,1050 0032,1051 0032,0032 '
     '0032,0033 0008,0061 0020,1000 0020,1004'),
    ('Study Read Module', '0008,1060 0032,0034 0032,0035'),
    ('Study Component Module', '0020,0010 0020,000D 0008,1115'),
    ('Study Component Relationship Module', '0008,1110'),
    ('Study Component Acquisition Module', '0008,0060 0008,1030 0008,1032 0008,1050 0032,1055'),
    ('Scheduled Procedure Step Module', '0040,0100'),
    ('Requested Procedure Module', '0040,1001 0040,1002 0040,1400 0032,1064 0020,000D 0008,1110 0032,1060 '
     '0040,1003 0040,1004 0040,1005 0040,1008 0040,1009 0040,1010'),
    ('Patient Study Module', '0008,1080 0008,1084 0010,1010 0010,1020 0010,1030 0010,2180 0010,21B0 0038,0010 '
     '0038,0011 0038,0060 0038,0061 0038,0062 0010,2203'),
    ('Study Classification Module', '0032,000A 0032,000C 0032,4000'),
    ('General Series Module', '0008,0060 0020,000E 0020,0011 0020,0060 0008,0021 0008,0031 0008,1050 0008,1052 '
     '0018,1030 0008,103E 0008,1070 0008,1072 0008,1111 0008,1250 0018,0015 0018,5100 0028,0108 0028,0109 '
     '0040,0275 0040,0253 0040,0244 0040,0245 0040,0254 0040,0260 0040,0280'),
    ('ImagePatientModule', '0010,0010 0010,0020 0010,0030 0010,0032 0010,0040 0010,1000 0010,1001 0010,1040 '
     '0010,2152 0010,2154 0010,2160 0010,4000'),
    ('ImageStudyModule', '0020,000D 0008,0020 0008,0030 0008,0090 0020,0010 0008,0050 0008,1030 0008,1048 '
     '0008,1060 0008,1032 0008,1080 0008,1084 0010,1010 0010,1020 0010,1030 0010,2180 0010,21B0'),
    ('ImageSeriesModule', '0020,000E 0020,0011 0020,0060 0008,0021 0008,0031'),
]


def display_name(keyword):
    if keyword == '3DRenderingType':
        return '3D Rendering Type'
    out = []
    for i, c in enumerate(keyword):
        if i > 0 and c.isupper():
            prev_upper = keyword[i - 1].isupper()
            next_not_upper = i + 1 < len(keyword) and not keyword[i + 1].isupper()
            if not prev_upper or next_not_upper:
                out.append(' ')
        out.append(c)
    return ''.join(out)


def parse_range(text):
    """'6000-60FF' or '0010' to (low, high); None for parity-restricted forms."""
    if '-o-' in text or '-e-' in text or '-u-' in text:
        return None
    parts = text.split('-')
    low = int(parts[0], 16)
    high = int(parts[-1], 16)
    return low, high


def parse_vm(vm):
    if '-' not in vm:
        n = int(vm)
        return n, n, 1
    low, high = vm.split('-')
    if high.endswith('n'):
        step = int(high[:-1]) if high[:-1] else 1
        return int(low), 65535, step if step > 1 else 1
    return int(low), int(high), 1


def read_entries(path):
    entries = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            if not line.strip() or line.startswith('#'):
                continue
            fields = line.rstrip('\n').split('\t')
            tag, vr, keyword, vm, source = fields[:5]
            if not source.startswith('DICOM'):
                continue
            group_text, element_text = tag.strip('()').split(',')
            groups = parse_range(group_text)
            elements = parse_range(element_text)
            if groups is None or elements is None:
                continue
            vr = VR_MAP.get(vr, vr)
            if vr not in KNOWN_VRS:
                raise SystemExit('unmapped VR %s of %s' % (vr, keyword))
            entries.append((groups, elements, vr, keyword, parse_vm(vm)))
    entries.sort(key=lambda e: (e[0][0], e[1][0], e[0][1], e[1][1]))
    return entries


def hex4(value):
    return '0x%04X' % value


def entry_xml(groups, elements, vr, keyword, vm):
    attrs = []
    if groups[0] == groups[1]:
        attrs.append(('grouptag', hex4(groups[0])))
    else:
        attrs += [('mingrouptag', hex4(groups[0])), ('maxgrouptag', hex4(groups[1]))]
    if elements[0] == elements[1]:
        attrs.append(('itemtag', hex4(elements[0])))
    else:
        attrs += [('minitemtag', hex4(elements[0])), ('maxitemtag', hex4(elements[1]))]
    attrs += [('datatype', vr), ('xmlname', keyword), ('name', display_name(keyword)),
              ('mincount', str(vm[0])), ('maxcount', str(vm[1])), ('valuegroupsize', str(vm[2]))]
    return '<item ' + ' '.join('%s=%s' % (k, quoteattr(v)) for k, v in attrs) + '/>'


def build_elements(entries):
    out = ['<dictionary>', '<private_items>']
    for group, element, creator in PRIVATE_ITEMS:
        out.append('<item grouptag="%s" itemtag="%s" groupid="%s" datatype="OB" xmlname="ImageXmlData" '
                   'name="Image xml data" mincount="1" maxcount="1" valuegroupsize="1"/>' % (group, element, creator))
    out += ['</private_items>', '<items>']
    out += [entry_xml(*e) for e in entries]
    out += ['</items>', '<modules>']
    for name, tags in MODULES:
        out.append('<module name=%s>' % quoteattr(name))
        for tag in tags.split():
            g, e = tag.split(',')
            out.append('<item grouptag="0x%s" itemtag="0x%s"/>' % (g, e))
        out.append('</module>')
    out += ['</modules>', '</dictionary>']
    return out


def cpp_literal(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + ' "'


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/libdcmtk17/dicom.dic'
    target = sys.argv[2] if len(sys.argv) > 2 else 'src/dicom/DefaultDictionaryXml.cpp'
    entries = read_entries(source)
    elements = build_elements(entries)
    with open(target, 'w', encoding='utf-8') as f:
        f.write('// The built-in DICOM data dictionary as `dictionary` XML.\n')
        f.write('// Generated by scripts/gen-dicom-dictionary.py from the data dictionary of the\n')
        f.write("// DICOM library (Debian libdcmtk17's dicom.dic): %d public entries, the two\n" % len(entries))
        f.write('// private entries of the creator codes and %d modules. Do not edit by hand;\n' % len(MODULES))
        f.write('// run the script again instead.\n\n')
        f.write('#include "dicom/DicomDictionary.h"\n\n')
        f.write('namespace {\n// One line of text; a blank stands at each end and between the elements.\n')
        f.write('const char kDefaultDictionaryXml[] =\n    " "\n')
        for element in elements:
            f.write('    ' + cpp_literal(element) + '\n')
        f.write('    ;\n}  // namespace\n\n')
        f.write('std::string_view GetDefaultDictionaryXml()\n{\n')
        f.write('    return std::string_view(kDefaultDictionaryXml, sizeof(kDefaultDictionaryXml) - 1);\n}\n')
    print('%d entries, %d modules written to %s' % (len(entries), len(MODULES), target))


if __name__ == '__main__':
    main()
