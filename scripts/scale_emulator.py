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
import select
import sys

from emulated_port import demo_arguments, mapped_port

ENQ, STX, ETX = b"\x05", b"\x02", b"\x03"


def field(reading):
    if reading in ("i", "n", "s"):
        return reading.upper().encode() * 5
    grams = round(float(reading.replace(",", ".")) * 1000)
    return f"{grams:05d}".encode()


def main():
    _, port, cfg = demo_arguments("COM1")
    with mapped_port(cfg, port, extra=[("Balanca", "Simulada", "0")]) as (master, device):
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


if __name__ == "__main__":
    main()
