"""Reads and edits the host's session file for realhost_editor.sh.

  mark-open SESSION ROUTE PROCESSOR   mark the library's own editor window open, so that the
                                      host's GUI opens it when it loads the session
  parameter SESSION PROCESSOR INDEX [SYMBOL]
                                      print a parameter twice: as the host asked the instrument
                                      for it when saving (getParameter; for an LV2 plug-in the
                                      saved value of the port with that symbol; for a VST3
                                      plug-in the value its controller reported), and as the
                                      host's own control of it holds it (changed by the
                                      instrument's automation messages)
  png IN.ppm OUT.png                  convert a capture for people to look at
"""
import base64
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def mark_open(path, route, processor):
    tree = ET.parse(path)
    root = tree.getroot()
    extra = root.find("Extra")
    if extra is None:
        extra = ET.SubElement(root, "Extra")
    ui = extra.find("UI")
    if ui is None:
        ui = ET.SubElement(extra, "UI")
    ET.SubElement(ui, "Window", {"name": "P-%s-%s" % (route, processor), "visible": "1",
                                 "custom-ui": "1", "x-off": "20", "y-off": "20"})
    tree.write(path, xml_declaration=True, encoding="UTF-8")


def find_processor(path, processor):
    for node in ET.parse(path).getroot().iter("Processor"):
        if node.get("id") == processor:
            return node
    sys.exit("session_file: no processor %s in %s" % (processor, path))


def parameter(path, processor, index, symbol=None):
    node = find_processor(path, processor)
    if symbol:
        ports = [p for p in node.iter("Port") if p.get("symbol") == symbol]
        if not ports or ports[0].get("value") is None:
            sys.exit("session_file: the processor holds no saved port %s" % symbol)
        value = ports[0].get("value")
    elif node.get("type") == "vst3":
        # The values the plug-in's controller reported when the host saved.
        ports = [p for p in node.iter("Port") if p.get("id") == str(index)]
        if not ports or ports[0].get("value") is None:
            sys.exit("session_file: the processor holds no saved parameter %d" % index)
        value = ports[0].get("value")
    else:
        saved = node.find("lxvst/parameters")
        if saved is None or saved.get("param-%d" % index) is None:
            sys.exit("session_file: the processor holds no saved parameter %d" % index)
        value = saved.get("param-%d" % index)
    control = None
    for c in node.findall("Controllable"):
        if c.get("parameter") == str(index):
            control = c.get("value")
    if control is None:
        sys.exit("session_file: the processor has no control of parameter %d" % index)
    print(value, control)


def png(source, target):
    with open(source, "rb") as f:
        data = f.read()
    fields = data.split(b"\n", 3)
    width, height = (int(v) for v in fields[1].split())
    pixels = fields[3]
    rows = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))

    with open(target, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "mark-open":
        mark_open(*args)
    elif command == "parameter":
        parameter(args[0], args[1], int(args[2]), args[3] if len(args) > 3 else None)
    elif command == "png":
        png(*args)
    else:
        sys.exit(__doc__)
