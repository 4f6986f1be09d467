import math, subprocess
# Jaw-area pictures: an arch of 16 teeth seen from above, the imaged group
# darker. Lower jaws open upward in the picture, upper jaws downward.
W, H = 240, 200
names = ["ID_666", "ID_0_LLM", "ID_1_LLC", "ID_2_LLI", "ID_3_LRI", "ID_4_LRC", "ID_5_LRM",
         "ID_6_ULM", "ID_7_ULC", "ID_8_ULI", "ID_9_URI", "ID_10_URC", "ID_11_URM"]
# tooth index 0..15 from the patient's right molars to the left molars
groups = {"M": (0, 3), "C": (4, 5), "I": (6, 7)}
def teeth_for(code):
    jaw, side, kind = code[0], code[1], code[2]
    a, b = {"M": (0, 4), "C": (4, 6), "I": (6, 8)}[kind]
    idx = list(range(a, b))
    if side == "L":
        idx = [15 - i for i in idx]
    return set(idx)
for i, name in enumerate(names):
    draw = []
    if name == "ID_666":
        hi, upper = set(), False
    else:
        code = name.split("_")[2]
        hi, upper = teeth_for(code), code[0] == "U"
    # The imaged group sits at the rotation centre of the scout (a third of
    # the width, half the height); the whole arch is centred without one.
    rx, ry = W * 0.45, H * 0.75
    pts = []
    for t in range(16):
        ang = math.pi * (t + 0.5) / 16.0
        pts.append((-rx * math.cos(ang), ry * math.sin(ang) if not upper else -ry * math.sin(ang)))
    if hi:
        mx = sum(pts[t][0] for t in hi) / len(hi)
        my = sum(pts[t][1] for t in hi) / len(hi)
        ox, oy = W / 3.0 - mx, H / 2.0 - my
    else:
        ox, oy = W / 2.0, H * 0.15
    for t in range(16):
        x, y = pts[t][0] + ox, pts[t][1] + oy
        r = 9 if (t < 4 or t > 11) else 7
        fill = "#5a6a8a" if t in hi else "#d8d8d8"
        draw.append(f"fill {fill} stroke #808080 circle {x:.1f},{y:.1f} {x + r:.1f},{y:.1f}")
    cmd = ["convert", "-size", f"{W}x{H}", "xc:white", "-draw", " ".join(draw), "-quality", "92", f"{name}.jpg"]
    subprocess.run(cmd, check=True)
# Lamps 14 x 14 on white: green, yellow with a dark stroke, red with a cross.
def lamp(name, colour, extra):
    cmd = ["convert", "-size", "14x14", "xc:white", "-fill", colour, "-stroke", "#303030",
           "-draw", "circle 6.5,6.5 6.5,0.5"] + extra + ["-type", "TrueColor", f"BMP3:{name}.bmp"]
    subprocess.run(cmd, check=True)
lamp("lamp101", "#20c020", [])
lamp("lamp102", "#f0d000", ["-stroke", "#404000", "-strokewidth", "2", "-draw", "line 3,10 10,3"])
lamp("lamp103", "#e02020", ["-stroke", "white", "-strokewidth", "2", "-draw", "line 4,4 9,9", "-draw", "line 4,9 9,4"])
