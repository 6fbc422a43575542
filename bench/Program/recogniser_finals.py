# The finals the recogniser reported, read from the session diagnostics runs' recogniser logs, for the measuring
# scripts: bench/Program/program-finals.sh and bench/Program/program-idle-memory.sh import it.
import glob
import json


def finals(run_directory):
    """(t, text) of every final in one run's logs, oldest first."""
    found = []
    for path in glob.glob(f"{run_directory}/events/*.ndjson"):
        for line in open(path, encoding="utf-8", errors="replace"):
            try:
                record = json.loads(line)
            except ValueError:
                continue
            if isinstance(record, dict) and record.get("kind") == "final" and "reason" in record:
                found.append((record["t"], record["text"]))
    return sorted(found)
