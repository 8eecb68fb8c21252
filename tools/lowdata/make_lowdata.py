#!/usr/bin/env python3
"""Writes the game's three balance tables into resources/LowData/.

    python3 tools/lowdata/make_lowdata.py           # rewrite the tables
    python3 tools/lowdata/make_lowdata.py --check   # fail if the committed tables differ

Standard library only. The committed JSON files are exactly this script's output; re-tune the
numbers here, run it, and commit both. See README.md next to this file for the reasoning behind
the numbers.
"""

import argparse
import json
import math
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT_DIR = ROOT / "resources" / "LowData"

# ---- Experience table ---------------------------------------------------------------------------
# A match awards 20 / 10 / 5 experience for the first three places, 2 for fourth and fifth, 1
# below that and 1 for a failed match. A player who mostly places in the top three earns about
# 10 a match, three minutes a match with the ready and result screens.

RANK_COUNT = 30
# No rank may be skipped by a single award, or its costumes would never be announced: every
# step between two thresholds is at least the largest award (20).
MIN_STEP = 20
# Rank 10 after about 60 matches (an evening); rank 30 after about 1,200 (weeks of evenings).
ANCHOR_LOW = (10, 600)
ANCHOR_HIGH = (RANK_COUNT, 12000)
# Starting crowd bonus at the top rank; rank 1 has none and the bonus grows evenly between.
TOP_ADDUNIT = 30


def exp_rows():
    # threshold(r) = MIN_STEP * (r - 1) + a * (r - 1) ** p, with a and p chosen so the curve
    # passes through both anchors; thresholds are rounded to a multiple of 5.
    (r1, t1), (r2, t2) = ANCHOR_LOW, ANCHOR_HIGH
    extra1 = t1 - MIN_STEP * (r1 - 1)
    extra2 = t2 - MIN_STEP * (r2 - 1)
    p = math.log(extra2 / extra1) / math.log((r2 - 1) / (r1 - 1))
    a = extra1 / (r1 - 1) ** p
    rows = []
    for rank in range(1, RANK_COUNT + 1):
        raw = MIN_STEP * (rank - 1) + a * (rank - 1) ** p
        threshold = 5 * round(raw / 5)
        addunit = round((rank - 1) * TOP_ADDUNIT / (RANK_COUNT - 1))
        rows.append({"level_ui": rank, "exp_ui": threshold, "addunit_ui": addunit})
    for before, after in zip(rows, rows[1:]):
        assert after["exp_ui"] - before["exp_ui"] >= MIN_STEP, (before, after)
        assert after["addunit_ui"] >= before["addunit_ui"], (before, after)
    return rows


# ---- Costume table ------------------------------------------------------------------------------
# Costume 0 is what a new profile wears. Costumes 1-21 are the daily gifts (three a day on days 1
# to 7), so they unlock by rank only late (12-30): receiving one early is worth something. The
# others unlock from rank 2 on. Ranks 6 and 9 unlock nothing and several ranks unlock two, so the
# ready screen's unlock panel meets both cases early in a player's career.
COSTUME_COUNT = 36
NEED_LV = {
    0: 1,
    # rank-unlocked costumes
    22: 2, 23: 3, 24: 4, 25: 4, 26: 5, 27: 7, 28: 8, 29: 8, 30: 10, 31: 11, 32: 14, 33: 18,
    34: 22, 35: 27,
    # daily gifts: day 1 gives 1-3, day 2 gives 4-6, ... day 7 gives 19-21
    1: 12, 2: 14, 3: 16, 4: 13, 5: 18, 6: 20, 7: 15, 8: 22, 9: 24, 10: 17, 11: 26, 12: 28,
    13: 19, 14: 21, 15: 30, 16: 23, 17: 25, 18: 27, 19: 29, 20: 30, 21: 26,
}


def costume_rows():
    assert sorted(NEED_LV) == list(range(COSTUME_COUNT))
    rows = []
    for cid in range(COSTUME_COUNT):
        if cid == 0:
            icon, model = "Costume_icon_00", "TT_zombie_M_01"
        else:
            icon, model = "Costume_icon_%02d" % cid, "TT_zombie_C_%02d" % cid
        rows.append({"id_ui": cid, "needLv_ui": NEED_LV[cid], "icon_c": icon, "model_c": model})
    # The ready screen lists costumes in table order: in the order they unlock.
    rows.sort(key=lambda row: (row["needLv_ui"], row["id_ui"]))
    return rows


# ---- Nickname table -----------------------------------------------------------------------------
# Names for the seven rival leaders, shown above their crowds: short (at most 12 characters),
# silly, and mostly about zombies on their way to the office.
MAX_NAME_LENGTH = 12
NAMES = """
Groaner|Shambles|Brainiac|Moaning Mo|Lurch|Gnasher|Slow Joe|Stumbles|Big Bite|Nibbles
Drool Hero|Mr. Mumble|Gravy Boat|Sir Limps|Ghoulie|Rotten Ron|Crumbly|Toe Tapper|Night Owl|Dusty
Mopey|Wobbles|Snacky|Munch|Chompers|Grumbles|Sleepwalker|Zed Head|Ziggy|Zonked
Stinky Stan|Pale Pam|Lady Lurk|Captain Ooze|Gloop|Sludge|Mr. Hungry|Snoozy|Dead Ted|Moldy Mike
Fester|Bones|Skully|Rattles|Creaky|Hollow Hal|Gaunt Gus|Limpy|Sniffles|Tattered
Ragged Rita|Pickles|Turnip|Potato|Noodle|Meatball|Biscuit|Pudding|Jellybones|Mushy
Soggy Sam|Grim Gary|Spooky Sue|Creepy Carl|Howler|Wailer|Drifter|Wanderer|Roamer|Straggler
Plodder|Trudger|Dawdler|Big Lumber|Clumsy Cole|Flopsy|Wiggles|Jiggles|Tumbles|Bumbles
Fumbles|Rumbles|Mumbles|Grunts|Huff Puff|Sir Snore|Baron Brains|Duke Drool|Count Chomp|Queen Gloom
King Moan|Prince Pale|Madame Munch|Dr. Decay|Prof. Rot|Nurse Nibble|Chef Chew|Coach Crawl|Uncle Ugh|Auntie Ooze
Grandpa Gums|Granny Grit|Cousin Clunk|Baby Bite|Little Lurch|Tiny Tremor|Mega Moan|Ultra Ugh|Hyper Hank|Turbo Trudge
Sprinter|Speedy|Dash|Zoom Zed|Rocket Rot|Jet Lag|Lag Master|Sunday Sal|Monday Moe|Late Larry
Tardy Tess|Overtime|Intern|Night Shift|Coffee Cup|Paperclip|Stapler|Cubicle Cal|Memo|Deadline
Mr. Monday|Ms. Memo|Payday|Rush Hour|Commuter|Bus Stop|Last Train|Red Light|Traffic Tom|Elevator
Lobby Larry|Janitor Joe|Mailroom Max|Punch Card|Clock Out|Coffee Break|Sick Day|Lunch Break|Sticky Note|Brain Freeze
Brain Drain|Brain Fog|No Brainer|Headcase|Numbskull|Knucklehead|Dingbat|Goober|Doofus|Nitwit
Dunce Cap|Bonehead|Meathead|Pumpkin|Cabbage|Pea Brain|Beet Juice|Radish|Leftovers|Snack Pack
Midnight|Dusky|Moonface|Gloomy Gil|Murky|Foggy|Misty|Cloudy|Drizzle|Puddle
Mudslide|Swampy|Bog Boy|Marsh Mel|Mothball|Cobweb|Dustbin|Trash Can|Lamp Post|Manhole
Alley Cat|Gutter|Sidewalk|Crosswalk|Lost Sock|Odd Shoe|Button Eye|Patchwork|Stitches|Scruffy
Shabby|Grubby|Smudge|Crusty|Flaky|Wheezy|Achoo|Hiccup|Yawner|Slowpoke
"""
# The random draw never takes the table's last row, so it holds a name no rival should wear.
RESERVED_LAST_NAME = "Patient Zero"
MIN_NAMES = 200


def name_rows():
    names = [n.strip() for line in NAMES.strip().splitlines() for n in line.split("|")]
    names.append(RESERVED_LAST_NAME)
    assert len(names) == len(set(names)), "duplicate nickname"
    assert len(names) - 1 >= MIN_NAMES, len(names)
    for name in names:
        assert 0 < len(name) <= MAX_NAME_LENGTH and name.isascii(), name
    return [{"id_ui": i + 1, "name_c": name} for i, name in enumerate(names)]


# ---- Output -------------------------------------------------------------------------------------

def render(rows):
    # One row a line, so a re-tune shows up as a readable diff.
    lines = [json.dumps(row, separators=(",", ":"), ensure_ascii=False) for row in rows]
    return "[\n" + ",\n".join(lines) + "\n]\n"


TABLES = {
    "DuskvaleTable_Exp.json": exp_rows,
    "DuskvaleTable_Costume.json": costume_rows,
    "English_ID_Sheet1.json": name_rows,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("--out", type=pathlib.Path, default=OUT_DIR, help="output folder")
    args = parser.parse_args()
    stale = []
    for file_name, make in TABLES.items():
        data = render(make()).encode("utf-8")
        target = args.out / file_name
        if args.check:
            # Bytes, not text: reading text would turn a committed "\r\n" into "\n" and pass it.
            if not target.exists() or target.read_bytes() != data:
                stale.append(str(target))
        else:
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(data)
            print("wrote", target)
    if stale:
        print("out of date (run tools/lowdata/make_lowdata.py):", *stale, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
