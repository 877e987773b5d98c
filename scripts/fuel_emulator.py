#!/usr/bin/env python3
"""A fuel-pump concentrator on a pseudo-terminal, for the demo.

It opens a pseudo-terminal pair, maps the demo's concentrator port (COM2, POSTO_CONFIG.PORTA 2)
to it in [Portas] of the program folder's CFG/cfg.ini, turns the demo terminal's fuel panel on
(PARAMETROS.MODO_ATENDIMENTO 3) and answers the till's commands as the concentrator does:

    (&S)  nozzle states: "(S" + one letter per nozzle position + ")"
    (&A)  the oldest fuelling not yet acknowledged (a 52-character frame), or "(0)"
    (&I)  acknowledges that fuelling

Type, then Enter:
    <litres> <nozzle>   a finished fuelling, e.g. "20 1" (nozzles 1-4 of the demo)
    a <nozzle>          the nozzle is fuelling (state A) until its fuelling is typed
    b <nozzle>          the nozzle is blocked (state B); "b <nozzle>" again frees it
    p                   the next acknowledgement is lost (the fuelling is reported again)
    q                   quit (restores cfg.ini and the counter mode)

Usage: scripts/fuel_emulator.py [program folder] [port name]
       (default: build/demo/PDV and COM2)
"""
import os
import select
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from emulated_port import demo_arguments, mapped_port  # noqa: E402

# The demo's nozzles (db/demo/local/002_combustivel.sql): price per litre in thousandths.
PRECOS = {1: 5899, 2: 3999, 3: 5899, 4: 6199}


def checksum(frame):
    """Sum of the bytes of positions 2 to 49 (1-based), modulo 256, two upper-case hex digits."""
    return f"{sum(frame[1:49].encode()) % 256:02X}"


def fuelling_frame(total_cents, volume_ml, price, nozzle, number, totalizer_cl):
    body = (f"({total_cents:06d}{volume_ml:06d}{price:04d}000000{nozzle:02d}00000000"
            f"{number:04d}{totalizer_cl:010d}00")
    return body + checksum(body + "00") + ")"


def set_mode(folder, mode):
    """PARAMETROS.MODO_ATENDIMENTO of the demo terminal, through isql-fb on the demo's Firebird root."""
    env = dict(os.environ)
    env.setdefault("FIREBIRD", os.path.join(folder, "Firebird"))
    env.setdefault("FIREBIRD_LOCK", os.path.join(folder, "Firebird", "lock"))
    sql = f"UPDATE PARAMETROS SET MODO_ATENDIMENTO = '{mode}' WHERE COD_CAIXA = 1;\nCOMMIT;\n"
    database = os.path.join(folder, "BD", "DATPDV.FDB")
    result = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", database], input=sql.encode(), env=env,
                            capture_output=True, timeout=30)
    if result.returncode != 0:
        print("MODO_ATENDIMENTO not changed:", result.stderr.decode(errors="replace").strip())


def main():
    folder, port, cfg = demo_arguments("COM2")
    with mapped_port(cfg, port) as (master, device):
        set_mode(folder, "3")
        try:
            serve(master, device, port, cfg)
        finally:
            set_mode(folder, "1")


def serve(master, device, port, cfg):
    states = {n: "L" for n in PRECOS}
    totalizers = {n: 1_000_000 for n in PRECOS}  # hundredths of a litre
    queue, number, lose = [], 0, 0
    buffer = b""
    print(f"Concentrator on {device} ({port} in {cfg}); nozzles {sorted(PRECOS)}.")
    print("Type '<litres> <nozzle>', 'a <nozzle>', 'b <nozzle>', 'p' or 'q'.")
    try:
        while True:
            ready, _, _ = select.select([master, sys.stdin], [], [])
            if master in ready:
                for c in os.read(master, 64):
                    c = bytes([c])
                    buffer = c if c == b"(" else (buffer + c if buffer else b"")
                    if c != b")" or not buffer:
                        continue
                    command, buffer = buffer, b""
                    if command == b"(&S)":
                        os.write(master, ("(S" + "".join(states[n] for n in sorted(states)) + ")").encode())
                    elif command == b"(&A)":
                        os.write(master, (queue[0] if queue else "(0)").encode())
                    elif command == b"(&I)" and queue:
                        if lose:
                            lose -= 1
                            print("acknowledgement lost")
                        else:
                            queue.pop(0)
            if sys.stdin in ready:
                typed = sys.stdin.readline()
                if not typed or typed.strip().lower() == "q":
                    break
                words = typed.strip().lower().split()
                try:
                    if words == ["p"]:
                        lose += 1
                    elif len(words) == 2 and words[0] in ("a", "b"):
                        n = int(words[1])
                        letter = words[0].upper()
                        states[n] = "L" if states[n] == letter else letter
                    elif len(words) == 2:
                        litres, n = float(words[0].replace(",", ".")), int(words[1])
                        volume_ml = round(litres * 1000)
                        total_cents = round(volume_ml * PRECOS[n] / 10000)
                        totalizers[n] += round(litres * 100)
                        number = number % 9999 + 1
                        queue.append(fuelling_frame(total_cents, volume_ml, PRECOS[n], n, number, totalizers[n]))
                        states[n] = "L"
                        print(f"fuelling {number:04d}: nozzle {n:02d}, {litres:.3f} l, R$ {total_cents / 100:.2f}")
                    else:
                        raise ValueError
                except (ValueError, KeyError):
                    print("?")
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
