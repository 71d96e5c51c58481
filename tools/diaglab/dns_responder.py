#!/usr/bin/python3
"""A DNS server for the WAN test's configuration records in the tests.

Listens on UDP port 53 of a random address of 127/8 and answers, for the
one configuration name, its TXT texts and, for each text (a probe server's
host name), its A record; every other question gets "no such name". A
question for a name that begins with "silent." gets no answer at all, as
from a server that cannot be reached, and is counted; the TXT question for
"silent-questions" gets that count as its text. Once it listens it writes
its address to the ready file, then serves until it is terminated.

  dns_responder.py <ready file> <configuration name> <text>=<address> ...
"""
import os
import random
import signal
import socket
import struct
import sys

TYPE_A, TYPE_TXT, CLASS_IN = 1, 16, 1


def read_name(packet, offset):
    labels = []
    while True:
        length = packet[offset]
        offset += 1
        if length == 0:
            return ".".join(labels).lower(), offset
        labels.append(packet[offset:offset + length].decode("ascii", "replace"))
        offset += length


silent_questions = 0


def answer(packet, config_name, hosts):
    global silent_questions
    ident, flags, qdcount = struct.unpack(">HHH", packet[:6])
    if qdcount < 1:
        return None
    name, offset = read_name(packet, 12)
    qtype, qclass = struct.unpack(">HH", packet[offset:offset + 4])
    question = packet[12:offset + 4]
    if name.startswith("silent."):
        silent_questions += 1
        return None
    records = []
    if qtype == TYPE_TXT and name == "silent-questions":
        data = str(silent_questions).encode("ascii")
        records.append((TYPE_TXT, bytes([len(data)]) + data))
    elif qtype == TYPE_TXT and name == config_name:
        for text in hosts:
            data = text.encode("ascii")
            records.append((TYPE_TXT, bytes([len(data)]) + data))
    elif qtype == TYPE_A and name in hosts:
        records.append((TYPE_A, socket.inet_aton(hosts[name])))
    rcode = 0 if records or name == config_name or name in hosts else 3
    header = struct.pack(">HHHHHH", ident, 0x8400 | (flags & 0x0100) | rcode, 1, len(records), 0, 0)
    body = b"".join(struct.pack(">HHHIH", 0xC00C, rtype, CLASS_IN, 60, len(rdata)) + rdata for rtype, rdata in records)
    return header + question + body


def main():
    ready_file, config_name = sys.argv[1], sys.argv[2].lower()
    hosts = dict(item.lower().split("=", 1) for item in sys.argv[3:])
    for _ in range(200):
        address = "127.%d.%d.%d" % (random.randint(2, 251), random.randint(2, 251), random.randint(2, 251))
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            sock.bind((address, 53))
            break
        except OSError:
            sock.close()
    else:
        raise SystemExit("no free loopback address for port 53")
    with open(ready_file + ".tmp", "w") as out:
        out.write(address + "\n")
    os.rename(ready_file + ".tmp", ready_file)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        packet, sender = sock.recvfrom(4096)
        try:
            reply = answer(packet, config_name, hosts)
        except (IndexError, struct.error):
            continue
        if reply:
            sock.sendto(reply, sender)


if __name__ == "__main__":
    main()
