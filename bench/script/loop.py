# The same loop as loop.vel.
import sys

i = n = c = 0
s = ""
while i < 1000000:
    n = n + i * 3 - 1
    s = "k" + str(i)
    if i % 7 == 0:
        c += 1
    i += 1
sys.stderr.write(f"{n} {c} {s}\n")
