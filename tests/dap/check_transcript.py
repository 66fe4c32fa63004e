#!/usr/bin/python3
"""Checks a debug adapter transcript (a JSON array of every message sent and received, in order)
against the protocol's JSON schema: each request, response and event by the definition of its
command or event (an unsuccessful response by ErrorResponse), and the sequence numbers of each
side counting up by one from 1. Prints every fault; exits 1 when there is one."""
import json
import sys

import jsonschema


def definition(message):
    kind = message.get("type")
    if kind == "request":
        name = message.get("command", "")
        return name[:1].upper() + name[1:] + "Request"
    if kind == "response":
        if not message.get("success", False):
            return "ErrorResponse"
        name = message.get("command", "")
        return name[:1].upper() + name[1:] + "Response"
    if kind == "event":
        name = message.get("event", "")
        return name[:1].upper() + name[1:] + "Event"
    return None


def main(schema_path, transcript_path):
    schema = json.load(open(schema_path, encoding="utf-8"))
    definitions = schema["definitions"]
    prefix = "DebugProtocol."
    faults = []
    next_seq = {"request": 1, "adapter": 1}
    sent = set()
    for index, message in enumerate(json.load(open(transcript_path, encoding="utf-8"))):
        name = definition(message)
        if name is None or prefix + name not in definitions:
            faults.append(f"message {index}: no definition {name} for {json.dumps(message)[:200]}")
            continue
        validator = jsonschema.Draft7Validator(
            {"$ref": f"#/definitions/{prefix}{name}", "definitions": definitions})
        for error in validator.iter_errors(message):
            faults.append(f"message {index} ({name}): {error.message} at "
                          f"{'/'.join(map(str, error.absolute_path))}")
        side = "request" if message.get("type") == "request" else "adapter"
        if message.get("seq") != next_seq[side]:
            faults.append(f"message {index}: seq {message.get('seq')}, expected {next_seq[side]}")
        next_seq[side] = message.get("seq", 0) + 1
        if side == "request":
            sent.add(message.get("seq"))
        elif message.get("type") == "response" and message.get("request_seq") not in sent:
            faults.append(f"message {index}: answers request {message.get('request_seq')}, "
                          "which was never sent")
    for fault in faults:
        print(fault)
    print(f"{next_seq['request'] - 1} requests and {next_seq['adapter'] - 1} adapter messages "
          f"checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
