#!/usr/bin/env python3
"""Loopback stand-ins for the clip server, the OAuth endpoints and the drive API, for the clip-source tests.

Binds 127.0.0.1 on a free port and prints the port on the first line of stdout. Counters and the
headers seen are answered at GET /stats. Standard library only.
"""
import base64
import hashlib
import json
import struct
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STATE = {"exchange": 0, "refresh": 0, "thumb_auth": [], "media_auth": [], "challenge": "", "deleted": []}
LOCK = threading.Lock()
CLIP_BYTES = b"\x00\x00\x00\x18ftypmp42" + b"v" * 99988  # 100000 bytes


def png(w, h):
    raw = b"".join(b"\x00" + b"\x30\x90\x50" * w for _ in range(h))
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def folder_files(folder, port):
    if folder == "root":
        return [
            {"id": "F1", "name": "Sets", "mimeType": "application/vnd.google-apps.folder"},
            {"id": "V1", "name": "intro.mp4", "mimeType": "video/mp4", "size": "2097152",
             "thumbnailLink": "http://127.0.0.1:%d/thumb/V1" % port},
            {"id": "V2", "name": "outro.mp4", "mimeType": "video/mp4", "size": "100000",
             "thumbnailLink": "http://localhost:%d/thumb/V2" % port},
            {"id": "D1", "name": "notes.txt", "mimeType": "text/plain", "size": "10"},
            {"id": "V3", "name": "a/b.mp4", "mimeType": "video/mp4", "size": "10"},
        ]
    if folder == "paged":
        return [{"id": "P%d" % i, "name": "p%d.mp4" % i, "mimeType": "video/mp4", "size": "1"} for i in range(5)]
    return []


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_json(self, obj, status=200):
        body = json.dumps(obj).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_bytes(self, data, status=200, length=None):
        self.send_response(status)
        self.send_header("Content-Length", str(len(data) if length is None else length))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path, query = url.path, urllib.parse.parse_qs(url.query)
        port = self.server.server_address[1]
        auth = self.headers.get("Authorization", "")
        if path == "/stats":
            with LOCK:
                return self.send_json(STATE)
        if path == "/clips":
            return self.send_json({"clips": [
                {"name": "a b.mp4", "size_mb": 12, "downloading": None},
                {"name": "c.mp4", "size_mb": 1.5, "downloading": "42%"},
                "not an object"]})
        if path.startswith("/clips/"):
            name = urllib.parse.unquote(path[len("/clips/"):])
            if name == "cut.mp4":  # announces the whole clip, sends half, hangs up
                self.send_response(200)
                self.send_header("Content-Length", str(len(CLIP_BYTES)))
                self.end_headers()
                self.wfile.write(CLIP_BYTES[: len(CLIP_BYTES) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            if name == "trickle.mp4":  # announces the whole clip, then a byte every half second
                self.send_response(200)
                self.send_header("Content-Length", str(len(CLIP_BYTES)))
                self.end_headers()
                try:
                    for i in range(60):
                        self.wfile.write(CLIP_BYTES[i:i + 1])
                        self.wfile.flush()
                        time.sleep(0.5)
                except OSError:
                    pass
                self.close_connection = True
                return
            if name == "missing.mp4":
                return self.send_bytes(b"<html>not here</html>", 404)
            return self.send_bytes(CLIP_BYTES)
        if path == "/storage":
            return self.send_json({"used_mb": 10.5, "disk_free_gb": 2.25, "more": 1})
        if path == "/huge":  # a 100 MB JSON body
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(100 * 1024 * 1024))
            self.end_headers()
            block = b" " * 65536
            try:
                self.wfile.write(b"[")
                for _ in range(1600):
                    self.wfile.write(block)
            except OSError:
                pass
            self.close_connection = True
            return
        if path == "/auth":  # the consent page: remembers the challenge, tells the browser where to go
            with LOCK:
                STATE["challenge"] = query.get("code_challenge", [""])[0]
                STATE["consent_query"] = url.query
            redirect = query["redirect_uri"][0] + "/?code=good&state=" + urllib.parse.quote(query["state"][0])
            return self.send_json({"redirect": redirect})
        if path == "/drive/v3/files":
            if not auth.startswith("Bearer AT-"):
                return self.send_json({"error": "unauthorized"}, 401)
            q = query.get("q", [""])[0]
            folder = q.split("'")[1] if q.count("'") >= 2 else ""
            files = folder_files(folder, port)
            start = int(query.get("pageToken", ["0"])[0])
            page = files[start:start + 2] if folder == "paged" else files
            reply = {"files": page}
            if folder == "paged" and start + 2 < len(files):
                reply["nextPageToken"] = str(start + 2)
            return self.send_json(reply)
        if path.startswith("/drive/v3/files/"):
            with LOCK:
                STATE["media_auth"].append(auth)
            if not auth.startswith("Bearer AT-"):
                return self.send_json({"error": "unauthorized"}, 401)
            return self.send_bytes(CLIP_BYTES)
        if path.startswith("/thumb/"):
            with LOCK:
                STATE["thumb_auth"].append(auth)
            return self.send_bytes(png(320, 180))
        self.send_bytes(b"{}", 404)

    def do_DELETE(self):
        name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path[len("/clips/"):])
        with LOCK:
            STATE["deleted"].append(name)
        self.send_json({} if name == "bare.mp4" else {"deleted": name, "freed_mb": 3.25})

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        form = urllib.parse.parse_qs(self.rfile.read(length).decode())
        field = lambda k: form.get(k, [""])[0]
        if self.path != "/token":
            return self.send_json({}, 404)
        if field("grant_type") == "authorization_code":
            with LOCK:
                STATE["exchange"] += 1
                challenge = STATE["challenge"]
            digest = hashlib.sha256(field("code_verifier").encode()).digest()
            made = base64.urlsafe_b64encode(digest).decode().rstrip("=")
            if field("code") != "good" or made != challenge or not field("redirect_uri"):
                return self.send_json({"error": "invalid_grant"}, 400)
            return self.send_json({"access_token": "AT-1", "refresh_token": "RT-1", "expires_in": 3600})
        if field("grant_type") == "refresh_token":
            with LOCK:
                STATE["refresh"] += 1
            if field("refresh_token") == "RT-dead":
                return self.send_json({"error": "invalid_grant"}, 400)
            time.sleep(0.05)  # long enough for a second caller to arrive while it runs
            return self.send_json({"access_token": "AT-2", "expires_in": 3600})
        self.send_json({"error": "unsupported_grant_type"}, 400)


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
