#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of its own inside this terminal, passing the
screen and the keys through, and writes bytes to it as a control FIFO says: each line
is a list of steps, run in order, then a line is added to the done file.

  1b5b41   the bytes in hex, in one write
  @20      wait 20 ms (the program's screen is passed on meanwhile)
  =        wait until the program has read what was written since the last =
  STOP     stop the program (SIGSTOP); CONT lets it go on

usage: relay.py CONTROL_FIFO DONE_FILE COMMAND [ARGUMENT...]
The exit code is the program's."""
import errno
import fcntl
import os
import select
import signal
import struct
import sys
import termios
import time
import tty


def main():
    control_path, done_path, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, size)
    pid = os.fork()
    if pid == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.close(master)
        os.execvp(command[0], command)
    control = os.open(control_path, os.O_RDWR | os.O_NONBLOCK)
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    status = None
    pending = b""
    written = 0  # bytes written since the last wait for them to be read
    read_before = 0

    def pass_on(timeout):
        """Copies the program's output and this terminal's keys for up to timeout s."""
        readable, _, _ = select.select([master, 0], [], [], timeout)
        if master in readable:
            try:
                os.write(1, os.read(master, 65536))
            except OSError as error:
                if error.errno != errno.EIO:
                    raise
        if 0 in readable:
            os.write(master, os.read(0, 4096))

    def wait_ms(ms):
        end = time.monotonic() + ms / 1000
        while (left := end - time.monotonic()) > 0:
            pass_on(left)

    def unread():
        return struct.unpack("i", fcntl.ioctl(slave, termios.FIONREAD, b"\0" * 4))[0]

    def bytes_read():
        """What the program has read so far, by the kernel's count; where the kernel
        does not say, only the empty queue is waited for."""
        try:
            with open("/proc/%d/io" % pid) as io:
                for line in io:
                    if line.startswith("rchar:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def run(line):
        nonlocal written, read_before
        for step in line.split():
            if step.startswith("@"):
                wait_ms(int(step[1:]))
            elif step == "=":
                # The bytes reach the program's terminal a little after the write, so
                # an empty queue alone does not say they were read.
                end = time.monotonic() + 20
                while time.monotonic() < end:
                    now_read = bytes_read()
                    if unread() == 0 and (now_read is None or read_before is None or
                                          now_read - read_before >= written):
                        break
                    pass_on(0.001)
                written = 0
            elif step == "STOP":
                os.kill(pid, signal.SIGSTOP)
            elif step == "CONT":
                os.kill(pid, signal.SIGCONT)
            else:
                if written == 0:
                    read_before = bytes_read()
                data = bytes.fromhex(step)
                os.write(master, data)
                written += len(data)
        written = 0
        with open(done_path, "a") as done:
            done.write(line + "\n")

    try:
        while status is None:
            readable, _, _ = select.select([master, 0, control], [], [], 0.05)
            if control in readable:
                pending += os.read(control, 4096)
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    run(line.decode())
            if master in readable or 0 in readable:
                pass_on(0)
            got, code = os.waitpid(pid, os.WNOHANG)
            if got == pid:
                status = code
        # What the program wrote last.
        while select.select([master], [], [], 0.05)[0]:
            data = os.read(master, 65536)
            if not data:
                break
            os.write(1, data)
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
