"""The README's speed tables from one run of scripts/bench.sh (its output folder)."""
import re
import sys

NAMES = {
    "worst case": "worst case (order 30, output)",
    "worst case staggered": "worst case, notes 1 sample apart",
    "0": "0 pneumatic koto", "1": "1 chimar", "2": "2 little dissonant koto",
    "3": "3 soft koto", "4": "4 inner vibration", "5": "5 rattling koto cc105",
    "6": "6 hybrid 1", "7": "7 rubbarb",
}
PATHS = ["one voice", "SSE2", "AVX2", "AVX-512"]


def read_table(path):
    rows = {}
    for line in open(path):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 5 and cells[0] in NAMES:
            rows[(cells[0], cells[1], cells[2])] = (float(cells[3]), float(cells[4]))
    return rows


def main(folder):
    linux = read_table(folder + "/linux.md")
    windows = read_table(folder + "/windows.md")
    header = ["Preset", "Quality"] + ["Linux " + p for p in PATHS] + \
        ["Windows " + p for p in PATHS]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    order = ["worst case", "worst case staggered"] + [str(i) for i in range(8)]
    for workload in order:
        for quality in ["normal", "high"]:
            cells = [NAMES[workload], quality]
            for table in (linux, windows):
                for p in PATHS:
                    v = table.get((workload, quality, p))
                    cells.append("%.1f" % v[0] if v else "-")
            print("| " + " | ".join(cells) + " |")
    print()
    print("| Worst case, quality high | Linux: real-time factor | ns per voice-sample "
          "| Windows (Wine): real-time factor | ns per voice-sample |")
    print("|---|---|---|---|---|")
    for p in PATHS:
        cells = [p]
        for table in (linux, windows):
            v = table.get(("worst case", "high", p))
            cells += ["%.1f" % v[0], "%.0f" % v[1]] if v else ["-", "-"]
        print("| " + " | ".join(cells) + " |")
    for line in open(folder + "/reference.txt"):
        if line.startswith("referenceStifKarpEightVoices_median"):
            factor = re.search(r"realtime_factor=([0-9.]+)", line)
            per = re.search(r"s_per_voice_sample=([0-9.]+)([mun]?)s", line)
            if factor and per:
                scale = {"": 1e9, "m": 1e6, "u": 1e3, "n": 1.0}[per.group(2)]
                reference = float(per.group(1)) * scale
                print("| reference: 8 `StifKarp` strings (STK, Linux) | %.1f | %.0f | | |"
                      % (float(factor.group(1)), reference))
                widest = [linux.get(("worst case", "high", p)) for p in PATHS]
                widest = [v for v in widest if v]
                if widest:
                    print()
                    print("Worst case on the widest path against the reference: %.2f times the "
                          "time per voice-sample." % (widest[-1][1] / reference))


if __name__ == "__main__":
    main(sys.argv[1])
