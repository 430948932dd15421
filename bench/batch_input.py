#!/usr/bin/env python3
"""Writes N random report requests (births 1900..2050) for `daon report --batch`.

usage: bench/batch_input.py N > requests.txt
       time build/app/daon report --batch requests.txt > /dev/null
"""
import random
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
rng = random.Random(1)
out = []
for _ in range(n):
    y = rng.randint(1900, 2050)
    birth = f"{y:04d}{rng.randint(1, 12):02d}{rng.randint(1, 28):02d}{rng.randint(0, 23):02d}{rng.randint(0, 59):02d}"
    out.append(f"--birth {birth} --sex {rng.randint(0, 1)} --yaja {rng.randint(0, 1)} "
               f"--method {rng.randint(0, 1)} --region {rng.randint(0, 14)}")
sys.stdout.write("\n".join(out) + "\n")
