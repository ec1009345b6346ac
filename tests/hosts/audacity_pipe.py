"""Sends commands to a running Audacity through mod-script-pipe (the pipes
/tmp/audacity_script_pipe.{to,from}.UID) and prints the answers; exit 1
when a command does not end with "BatchCommand finished: OK".

  audacity_pipe.py COMMAND...
"""
import os
import sys
import time

uid = os.getuid()
to_name = f"/tmp/audacity_script_pipe.to.{uid}"
from_name = f"/tmp/audacity_script_pipe.from.{uid}"
deadline = time.monotonic() + 30
while not (os.path.exists(to_name) and os.path.exists(from_name)):
    if time.monotonic() > deadline:
        sys.exit("Audacity's script pipe did not appear (is mod-script-pipe enabled?)")
    time.sleep(0.2)
to_pipe = open(to_name, "w")
from_pipe = open(from_name, "r")
for command in sys.argv[1:]:
    to_pipe.write(command + "\n")
    to_pipe.flush()
    lines = []
    while True:
        line = from_pipe.readline()
        if line == "":
            sys.exit(f"{command}: Audacity closed the pipe")
        if line == "\n" and lines and lines[-1].startswith("BatchCommand finished"):
            break
        lines.append(line.rstrip("\n"))
    print(f"{command}: " + " / ".join(l for l in lines if l))
    if lines[-1] != "BatchCommand finished: OK":
        sys.exit(1)
