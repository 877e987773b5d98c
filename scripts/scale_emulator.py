#!/usr/bin/env python3
"""A checkout scale on a pseudo-terminal, for the demo.

It opens a pseudo-terminal pair, maps the demo's scale port (COM1) to it in [Portas] of the
program folder's CFG/cfg.ini (and turns the simulated scale of [Balanca] off), and answers each
request byte (ENQ) the way a Filizola or Toledo checkout scale does: STX, five digits of grams,
ETX. Type a weight in kilograms and Enter to put it on the scale, or:

    i   unstable       n   negative       s   overload
    0   nothing on the scale              q   quit (restores cfg.ini)

Usage: scripts/scale_emulator.py [program folder] [port name]
       (default: build/demo/PDV and COM1; the demo's PARAMETROS.BALANCA_PORTA)
"""
import os
import pty
import select
import sys
import termios
import tty

ENQ, STX, ETX = b"\x05", b"\x02", b"\x03"


def set_key(lines, section, key, value):
    """Sets key=value in [section] of the INI lines, adding the section or key when missing."""
    out, in_section, done = [], False, False
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            if in_section and not done:
                blanks = []
                while out and not out[-1].strip():
                    blanks.append(out.pop())
                out.append(f"{key}={value}\n")
                out.extend(blanks)
                done = True
            in_section = stripped[1:-1].strip().lower() == section.lower()
        elif in_section and "=" in stripped and stripped.split("=", 1)[0].strip().lower() == key.lower():
            if not done:
                out.append(f"{key}={value}\n")
                done = True
            continue
        out.append(line)
    if not done:
        if not in_section:
            out.append(f"\n[{section}]\n")
        out.append(f"{key}={value}\n")
    return out


def field(reading):
    if reading in ("i", "n", "s"):
        return reading.upper().encode() * 5
    grams = round(float(reading.replace(",", ".")) * 1000)
    return f"{grams:05d}".encode()


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "build", "demo", "PDV")
    port = sys.argv[2] if len(sys.argv) > 2 else "COM1"
    cfg = os.path.join(folder, "CFG", "cfg.ini")
    if not os.path.isfile(cfg):
        sys.exit(f"{cfg} not found: run scripts/run.sh once first")

    master, slave = pty.openpty()
    tty.setraw(slave)
    attrs = termios.tcgetattr(slave)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    device = os.ttyname(slave)

    with open(cfg, encoding="utf-8") as f:
        original = f.readlines()
    lines = set_key(original, "Portas", port, device)
    lines = set_key(lines, "Balanca", "Simulada", "0")
    with open(cfg, "w", encoding="utf-8") as f:
        f.writelines(lines)

    reading = "0.500"
    print(f"Scale on {device} ({port} in {cfg}); weight {reading} kg.")
    print("Type a weight in kg, i (unstable), n (negative), s (overload), 0 (empty) or q.")
    try:
        while True:
            ready, _, _ = select.select([master, sys.stdin], [], [])
            if master in ready:
                if ENQ in os.read(master, 64):
                    os.write(master, STX + field(reading) + ETX)
            if sys.stdin in ready:
                typed = sys.stdin.readline()
                if not typed or typed.strip().lower() == "q":
                    break
                typed = typed.strip().lower()
                try:
                    field(typed)
                except ValueError:
                    print("?")
                    continue
                reading = typed
                print(f"scale: {reading}")
    except KeyboardInterrupt:
        pass
    finally:
        with open(cfg, "w", encoding="utf-8") as f:
            f.writelines(original)


if __name__ == "__main__":
    main()
