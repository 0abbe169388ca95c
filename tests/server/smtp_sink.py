#!/usr/bin/python3
"""A local SMTP sink for the outbox tests.

smtp_sink.py DIR accept|refuse|reject [CERT KEY]: listens on a free loopback
port, prints "port N" and, when accepting, writes every message to
DIR/<n>.json: the envelope and the headers and body as a mail reader decodes
them (of a multipart message: each part, and its plain text as the body). "refuse" answers every message with a temporary failure (451),
"reject" with a permanent one (550). With CERT and KEY (PEM) the sink offers
STARTTLS and requires it; without them it offers no STARTTLS at all.
"""
import asyncio
import email
import email.policy
import json
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller


class Handler:
    def __init__(self, folder, mode):
        self.folder, self.mode, self.count = folder, mode, 0

    async def handle_DATA(self, server, session, envelope):
        if self.mode == "refuse":
            return "451 4.3.0 Kutu gecici olarak kapali"
        if self.mode == "reject":
            return "550 5.7.1 Ileti kabul edilmedi"
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        parts = [{"content_type": p.get_content_type(), "charset": p.get_content_charset(), "body": p.get_content()}
                 for p in msg.iter_parts()] if msg.is_multipart() else []
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "headers": {k: str(v) for k, v in msg.items()},
            # raises (and the message is refused) unless the header block is plain ASCII
            "raw_headers": envelope.original_content.split(b"\r\n\r\n")[0].decode("ascii"),
            "content_type": msg.get_content_type(),
            "charset": msg.get_content_charset(),
            # a multipart message: its plain part here, every part in "parts"
            "body": next((p["body"] for p in parts if p["content_type"] == "text/plain"), "") if parts
            else msg.get_content(),
            "parts": parts,
            "tls": session.ssl is not None,
        }
        tmp = os.path.join(self.folder, "%d.tmp" % self.count)
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.rename(tmp, os.path.join(self.folder, "%d.json" % self.count))
        return "250 OK"


def main():
    folder, mode = sys.argv[1], sys.argv[2]
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    tls = {}
    if len(sys.argv) > 4:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        tls = {"tls_context": context, "require_starttls": True}
    controller = Controller(Handler(folder, mode), hostname="127.0.0.1", port=port, **tls)
    controller.start()
    print("port %d" % port, flush=True)
    try:
        sys.stdin.read()  # runs until the test closes its end
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
