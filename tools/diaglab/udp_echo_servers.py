#!/usr/bin/python3
"""WAN probe servers for the diagnostics' tests.

Listens on UDP port 80 of one address of 127/8 per server, each chosen at
random so that runs on one machine do not meet, and sends every datagram
back to its sender, except those the server's loss rule drops (of every ten
datagrams the first loss/10), after its delay. Once every socket is bound it
writes one line "address/loss/delay" per server to the ready file, then serves
until it is terminated.

  udp_echo_servers.py <ready file> <loss>[/<delay ms>] ...
"""
import random
import select
import signal
import socket
import sys
import time


def bind_random(port):
    for _ in range(200):
        address = "127.%d.%d.%d" % (random.randint(2, 251), random.randint(2, 251), random.randint(2, 251))
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            sock.bind((address, port))
            return sock, address
        except OSError:
            sock.close()
    raise SystemExit("no free loopback address for port %d" % port)


def main():
    ready_file, specs = sys.argv[1], sys.argv[2:]
    servers = []
    for spec in specs:
        parts = spec.split("/")
        loss = int(parts[0])
        delay_ms = int(parts[1]) if len(parts) > 1 else 0
        sock, address = bind_random(80)
        servers.append({"sock": sock, "address": address, "loss": loss, "delay": delay_ms, "count": 0})
    with open(ready_file + ".tmp", "w") as out:
        for s in servers:
            out.write("%s/%d/%d\n" % (s["address"], s["loss"], s["delay"]))
    import os
    os.rename(ready_file + ".tmp", ready_file)

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    by_socket = {s["sock"]: s for s in servers}
    while True:
        readable, _, _ = select.select(list(by_socket), [], [], 1.0)
        for sock in readable:
            server = by_socket[sock]
            data, sender = sock.recvfrom(4096)
            index = server["count"]
            server["count"] += 1
            if server["loss"] >= 100 or index % 10 < server["loss"] // 10:
                continue
            if server["delay"]:
                time.sleep(server["delay"] / 1000.0)
            sock.sendto(data, sender)


if __name__ == "__main__":
    main()
