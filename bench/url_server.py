"""A file server on 127.0.0.1 for bench/url.R: answers Range requests (206 with Content-Range),
or with --no-ranges sends every body whole (200), and with --latency-ms holds each answer back
that long before its first byte, as a remote object store does; one thread per connection, so
delays overlap. Stops by itself after --lifetime seconds.
Usage: python3 bench/url_server.py DIR PORT [--latency-ms=20] [--no-ranges] [--lifetime=3600]"""
import os
import re
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    root, port = sys.argv[1], int(sys.argv[2])
    opts = dict((a[2:] + "=").split("=")[:2] for a in sys.argv[3:] if a.startswith("--"))
    ranges = "no-ranges" not in opts
    latency = float(opts.get("latency-ms", "0")) / 1000
    lifetime = float(opts.get("lifetime", "3600"))

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            if latency > 0:
                time.sleep(latency)
            path = os.path.join(root, os.path.basename(self.path))
            if not os.path.isfile(path):
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            size = os.path.getsize(path)
            start, end, status = 0, size - 1, 200
            m = re.match(r"^bytes=(\d+)-(\d*)$", self.headers.get("Range", ""))
            if m and ranges:
                start = int(m.group(1))
                end = min(int(m.group(2)), size - 1) if m.group(2) else size - 1
                if start >= size:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % size)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                status = 206
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            if ranges:
                self.send_header("Accept-Ranges", "bytes")
            self.send_header("Content-Length", str(end - start + 1))
            if status == 206:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
            self.end_headers()
            try:
                with open(path, "rb") as f:
                    f.seek(start)
                    left = end - start + 1
                    while left > 0:
                        block = f.read(min(left, 1 << 16))
                        if not block:
                            break
                        self.wfile.write(block)
                        left -= len(block)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client stopped reading: it had what it needed

    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    threading.Timer(lifetime, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
