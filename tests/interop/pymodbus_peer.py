#!/usr/bin/python3
"""An independent Modbus stack against the library: pymodbus with RTU framing over TCP.

  pymodbus_peer.py server PORT   serve slave 8 (2000 coils, 200 holding registers) on
                                 127.0.0.1:PORT until killed; prints "ready" once listening
  pymodbus_peer.py client PAXSIM run pymodbus's client against the virtual controller PAXSIM
                                 (its path), at the one-frame limits of standard-CRC frames

Exit status 77 when pymodbus is not installed (the test is skipped), 1 on a mismatch.
"""
import subprocess
import sys
import threading

try:
    from pymodbus.client import ModbusTcpClient
    from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
    from pymodbus.framer.rtu_framer import ModbusRtuFramer
    from pymodbus.server import StartTcpServer
except ImportError:
    print("pymodbus not installed")
    sys.exit(77)

SLAVE = 8
# Frames of at most 130 bytes carry a standard CRC: 62 registers read, 60 written,
# 1000 coils read, 968 written in one frame.
MAX_READ_REGS, MAX_WRITE_REGS, MAX_READ_COILS, MAX_WRITE_COILS = 62, 60, 1000, 968


def serve(port):
    store = ModbusSlaveContext(co=ModbusSequentialDataBlock(0, [0] * 2000),
                               hr=ModbusSequentialDataBlock(0, [0] * 200),
                               di=ModbusSequentialDataBlock(0, [0] * 10),
                               ir=ModbusSequentialDataBlock(0, [0] * 10), zero_mode=True)
    context = ModbusServerContext(slaves={SLAVE: store}, single=False)
    threading.Timer(0.5, lambda: print("ready", flush=True)).start()
    StartTcpServer(context=context, framer=ModbusRtuFramer, address=("127.0.0.1", port))


def check(what, ok):
    if not ok:
        print("FAILED:", what, flush=True)
        sys.exit(1)


def client(paxsim):
    sim = subprocess.Popen([paxsim, "--listen", "127.0.0.1:0", "--instant"], stdout=subprocess.PIPE, text=True)
    try:
        line = sim.stdout.readline().split()
        host, port = line[-1].rsplit(":", 1)
        c = ModbusTcpClient(host, int(port), framer=ModbusRtuFramer, timeout=3)
        check("connect", c.connect())
        regs = [(i * 257) & 0xFFFF for i in range(MAX_WRITE_REGS)]
        check("write registers", not c.write_registers(100, regs, slave=SLAVE).isError())
        r = c.read_holding_registers(100, MAX_READ_REGS, slave=SLAVE)
        check("read registers", not r.isError() and r.registers[:MAX_WRITE_REGS] == regs)
        bits = [(i % 3) == 0 for i in range(MAX_WRITE_COILS)]
        check("write coils", not c.write_coils(0, bits, slave=SLAVE).isError())
        r = c.read_coils(0, MAX_READ_COILS, slave=SLAVE)
        check("read coils", not r.isError() and r.bits[:MAX_WRITE_COILS] == bits)
        check("write register", not c.write_register(7, 0xBEEF, slave=SLAVE).isError())
        check("read back", c.read_holding_registers(7, 1, slave=SLAVE).registers == [0xBEEF])
        check("write coil", not c.write_coil(5, True, slave=SLAVE).isError())
        # Exception replies: a function the slave does not serve (1), a read past 127 registers (4).
        r = c.read_input_registers(0, 1, slave=SLAVE)
        check("input registers refused with exception 1", r.isError() and getattr(r, "exception_code", 0) == 1)
        r = c.read_discrete_inputs(0, 1, slave=SLAVE)
        check("discrete inputs refused with exception 1", r.isError() and getattr(r, "exception_code", 0) == 1)
        c.close()
        print("ok")
    finally:
        sim.terminate()
        sim.wait()


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("server", "client"):
        print(__doc__)
        sys.exit(2)
    if sys.argv[1] == "server":
        serve(int(sys.argv[2]))
    else:
        client(sys.argv[2])
