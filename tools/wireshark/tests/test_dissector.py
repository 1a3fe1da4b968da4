#!/usr/bin/env python3
"""The dissector in tshark: frames of a made capture (known bytes: a bad CRC, the 128-byte
rule, a reply split over two segments, port 502 and the preference port) decode to their
fields; then a short live session of paxctl against paxsim on loopback decodes as well.
Exits 77 (skipped) when tshark is missing, and skips the live part only when capturing on
loopback is not permitted.

Usage: test_dissector.py --tshark T --lua DIR/pax.lua --paxsim S --paxctl C
"""

import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
CLIENT, SERVER = "127.0.0.1", "127.0.0.1"
FIELDS = ["frame.number", "pax.direction", "pax.function", "pax.command", "pax.command_name", "pax.handle",
          "pax.result", "pax.payload", "pax.crc_status", "pax.exception", "pax.length"]


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def frame(body, crc=None):
    if crc is None:
        crc = crc16(body) if len(body) <= 128 else b"\xff\xff"
    return body + crc


def packet(code, handle, payload, result=None):
    head = b"" if result is None else struct.pack("<i", result)
    data = head + payload
    return struct.pack("<HHH", 6 + len(data), code, handle) + data


def custom(code, handle, payload, result=None, crc=None):
    return frame(b"\x08\x46" + packet(code, handle, payload, result), crc)


# --- a capture made from known bytes: raw IPv4 (link type 101) -----------------------------

def ip_tcp(src_port, dst_port, seq, ack, flags, data):
    tcp = struct.pack("!HHIIBBHHH", src_port, dst_port, seq, ack, 5 << 4, flags, 65535, 0, 0) + data
    ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(tcp), 1, 0, 64, 6, 0, bytes([127, 0, 0, 1]),
                     bytes([127, 0, 0, 1]))
    return ip + tcp


class Conversation:
    """One TCP connection from a client port to a server port, as pcap records."""

    def __init__(self, client_port, server_port):
        self.cp, self.sp = client_port, server_port
        self.cseq, self.sseq = 1000, 5000
        self.records = [ip_tcp(self.cp, self.sp, self.cseq - 1, 0, 0x02, b""),
                        ip_tcp(self.sp, self.cp, self.sseq - 1, self.cseq, 0x12, b""),
                        ip_tcp(self.cp, self.sp, self.cseq, self.sseq, 0x10, b"")]

    def send(self, data):
        self.records.append(ip_tcp(self.cp, self.sp, self.cseq, self.sseq, 0x18, data))
        self.cseq += len(data)

    def reply(self, data):
        self.records.append(ip_tcp(self.sp, self.cp, self.sseq, self.cseq, 0x18, data))
        self.sseq += len(data)


def write_pcap(path, records):
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 101))
        for i, rec in enumerate(records):
            f.write(struct.pack("<IIII", 1700000000, i * 1000, len(rec), len(rec)))
            f.write(rec)


def decode(args, path, port):
    out = subprocess.run([args.tshark, "-n", "-r", path, "-X", "lua_script:" + args.lua, "-o", "pax.tcp_port:%d" % port,
                          "-Y", "pax", "-T", "fields", "-E", "occurrence=a", "-E", "aggregator=|"]
                         + sum((["-e", f] for f in FIELDS), []),
                         check=True, capture_output=True, text=True)
    rows = []
    for line in out.stdout.splitlines():
        cols = line.split("\t")
        rows.append(dict(zip(FIELDS, cols)))
    return rows


def check(cond, what, rows=None):
    if not cond:
        print("FAIL:", what)
        for r in rows or []:
            print("  ", r)
        sys.exit(1)


def made_capture(args, tmp):
    port = 5020
    a = Conversation(40001, port)
    # The read of input bit 3 with the handle at 5 (E5 36 is its CRC), then its reply in two pieces.
    req = bytes.fromhex("08 46 08 00 42 00 05 00 03 00 E5 36")
    check(custom(66, 5, b"\x03\x00") == req, "the test's own frame builder")
    a.send(req)
    rep = custom(66, 5, b"\x01", result=0)
    a.reply(rep[:5])
    a.reply(rep[5:])
    # A frame whose CRC is wrong, and two frames in one segment.
    a.send(custom(63, 6, b"\x02\x00\x01\x00", crc=b"\x00\x00") + custom(64, 7, b"\x02\x00"))
    a.reply(custom(63, 6, b"", result=17) + custom(64, 7, b"\x01", result=0))
    # 128-byte rule: 136-byte packet (covered 138 > 128) with FF FF is right, with a CRC wrong;
    # a 126-byte packet (covered 128) carries a real CRC.
    a.send(custom(302, 8, bytes(130)))
    a.send(custom(302, 9, bytes(130), crc=crc16(b"\x08\x46" + packet(302, 9, bytes(130)))))
    a.send(custom(302, 10, bytes(120)))
    # An unsolicited frame from the controller carries a packet without a result.
    a.reply(frame(b"\x08\x47" + packet(512, 0, b"\x01\x02")))
    # Standard Modbus on port 502: read two holding registers, a reply, an exception reply.
    b = Conversation(40002, 502)
    b.send(frame(bytes.fromhex("08 03 00 10 00 02")))
    b.reply(frame(bytes.fromhex("08 03 04 00 01 00 02")))
    b.send(frame(bytes.fromhex("08 03 7F 00 00 80")))
    b.reply(frame(bytes.fromhex("08 83 04")))
    path = os.path.join(tmp, "made.pcap")
    write_pcap(path, a.records + b.records)
    rows = decode(args, path, port)

    req_rows = [r for r in rows if r["pax.command"] == "66" and r["pax.direction"] == "request"]
    check(len(req_rows) == 1, "one read-input request", rows)
    r = req_rows[0]
    check(r["pax.function"] == "70" and r["pax.handle"] == "5" and r["pax.payload"] == "0300"
          and r["pax.length"] == "8" and r["pax.crc_status"] == "good" and r["pax.command_name"] == "ReadInBit",
          "fields of the read-input request", [r])
    rep_rows = [r for r in rows if r["pax.command"] == "66" and r["pax.direction"] == "reply"]
    check(len(rep_rows) == 1 and rep_rows[0]["pax.result"] == "0" and rep_rows[0]["pax.payload"] == "01"
          and rep_rows[0]["pax.crc_status"] == "good", "the reply reassembled from two segments", rows)
    two = [r for r in rows if r["pax.command"] == "63|64"]
    check(len(two) == 2, "two frames in one segment, both ways", rows)
    check(two[0]["pax.crc_status"].startswith("bad (expected ") and two[0]["pax.crc_status"].endswith("|good"),
          "a bad CRC and a good one in one segment", two)
    check(two[1]["pax.result"] == "17|0", "results of both replies", two)
    long_rows = [r["pax.crc_status"] for r in rows if r["pax.command"] == "302"]
    check(long_rows == ["good (FF FF above 128 bytes)", "bad (expected FFFF)", "good"], "the 128-byte rule", rows)
    pushed = [r for r in rows if r["pax.function"] == "71"]
    check(len(pushed) == 1 and pushed[0]["pax.command"] == "512" and pushed[0]["pax.result"] == ""
          and pushed[0]["pax.payload"] == "0102" and pushed[0]["pax.crc_status"] == "good", "the unsolicited frame", rows)
    std = [r for r in rows if r["pax.function"] in ("3", "131")]
    check([r["pax.direction"] for r in std] == ["request", "reply", "request", "reply"]
          and all(r["pax.crc_status"] == "good" for r in std) and std[3]["pax.exception"] == "4",
          "standard frames and an exception reply on port 502", rows)
    print("made capture: %d frames decoded" % len(rows))


# --- a live session -------------------------------------------------------------------------

def start_sim(paxsim, tmp):
    out = open(os.path.join(tmp, "sim.out"), "w+")
    sim = subprocess.Popen([paxsim, "--listen", "127.0.0.1:0", "--instant"], stdout=out, stderr=subprocess.DEVNULL)
    for _ in range(100):
        out.seek(0)
        line = out.readline()
        if line.startswith("listening on ") and line.strip()[-1].isdigit():
            return sim, int(line.strip().rsplit(":", 1)[1])
        time.sleep(0.1)
    sim.kill()
    sys.exit("paxsim did not start")


def live_session(args, tmp):
    sim, port = start_sim(args.paxsim, tmp)
    cap = os.path.join(tmp, "live.pcapng")
    err = open(os.path.join(tmp, "dumpcap.err"), "w+")
    dump = subprocess.Popen([args.dumpcap, "-q", "-i", "lo", "-f", "tcp port %d" % port, "-w", cap],
                            stdout=subprocess.DEVNULL, stderr=err)
    try:
        started = False
        for _ in range(100):
            if dump.poll() is not None:
                break
            err.seek(0)
            if "Capturing on" in err.read() or (os.path.exists(cap) and os.path.getsize(cap) > 0):
                started = True
                break
            time.sleep(0.1)
        if not started:
            err.seek(0)
            print("live capture skipped: dumpcap cannot capture on lo:", err.read().strip())
            return
        time.sleep(0.5)
        conn = ["--connect", "127.0.0.1:%d" % port]
        for cmd in (["in", "3"], ["out", "2", "1"]):
            subprocess.run([args.paxctl] + conn + cmd, check=True, capture_output=True, timeout=30)
        time.sleep(0.5)
    finally:
        if dump.poll() is None:
            dump.send_signal(signal.SIGINT)
            dump.wait(timeout=10)
        sim.terminate()
        sim.wait(timeout=10)
    rows = decode(args, cap, port)
    check(len(rows) > 4, "frames in the live capture", rows)
    check(all("bad" not in r["pax.crc_status"] for r in rows), "every live CRC good", rows)
    reads = [r for r in rows if r["pax.command"] == "66"]
    check([r["pax.direction"] for r in reads] == ["request", "reply"], "the live read of input 3", rows)
    check(reads[0]["pax.payload"] == "0300" and reads[1]["pax.result"] == "0", "fields of the live read", reads)
    writes = [r for r in rows if r["pax.command"] == "63" and r["pax.direction"] == "request"]
    check(len(writes) == 1 and writes[0]["pax.payload"].startswith("0200"), "the live write of output 2", rows)
    print("live capture: %d frames decoded" % len(rows))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tshark", default="tshark")
    ap.add_argument("--lua", required=True)
    ap.add_argument("--paxsim", required=True)
    ap.add_argument("--paxctl", required=True)
    args = ap.parse_args()
    args.tshark = shutil.which(args.tshark)
    if not args.tshark:
        print("skipped: tshark is not installed")
        return SKIP
    args.dumpcap = shutil.which("dumpcap") or os.path.join(os.path.dirname(args.tshark), "dumpcap")
    with tempfile.TemporaryDirectory() as tmp:
        made_capture(args, tmp)
        live_session(args, tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
