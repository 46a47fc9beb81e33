#!/usr/bin/python3
"""A stand-in SMTP server for tests: aiosmtpd on loopback with implicit TLS.

Usage:
  /usr/bin/python3 smtp_server.py --cert CERT.pem --key KEY.pem --record FILE [options]

Options:
  --port N             port to listen on, on 127.0.0.1 (default 0: a free port)
  --cert FILE          server certificate (PEM, with its chain); required
  --key FILE           the certificate's private key (PEM); required
  --record FILE        events are appended to FILE as JSON lines; required
  --auth USER:PASS     offer AUTH and accept only these credentials
                       (without it the server offers no AUTH at all)
  --mechanisms LIST    the AUTH mechanisms offered, blank-separated, of
                       CRAM-MD5, LOGIN and PLAIN (default all three; CRAM-MD5
                       never succeeds: it shows a client that picks the
                       strongest mechanism instead of PLAIN)
  --reject-mail-from   answer MAIL FROM with "550 5.7.1 Sender rejected"
  --reject-rcpt ADDR   answer RCPT TO:<ADDR> with
                       "550 5.1.1 <ADDR>: Recipient address rejected" (repeatable)
  --refuse-ehlo        answer EHLO with "502 5.5.1 EHLO not accepted" (HELO works)
  --drop-data          close the connection after the message data, unanswered
  --stall WHERE        never answer there: "greeting" (no greeting after the TLS
                       handshake), "mail" (MAIL FROM) or "data-end" (the final ".")
  --tempfail-mail N    answer the first N MAIL FROM with "451 4.3.0 Try again later"

Once listening it prints "READY <port>" on a line of its own to standard
output and serves until it is killed.

Each line of the record file is one JSON object with an "event" key:
  {"event": "connect"}                                  a TLS connection began
  {"event": "ehlo", "name": "localhost"}                also "helo"
  {"event": "auth", "mechanism": "PLAIN", "authzid": "...", "login": "...",
   "password": "...", "success": true}                  ("authzid" for PLAIN only)
  {"event": "message", "helo": "localhost", "mail_from": "a@b",
   "rcpt_tos": ["c@d"], "data": "..."}                   a message it accepted;
       "data" is what came after DATA, undone dot-stuffing, as UTF-8 text
       (invalid bytes replaced by U+FFFD)
"""

import argparse
import asyncio
import base64
import json
import logging
import signal
import socket
import ssl
import sys
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, path):
        self.path = path
        self.ready = False
        self.lock = threading.Lock()

    def write(self, event):
        if not self.ready:  # the controller's own start-up probe
            return
        with self.lock, open(self.path, "a", encoding="utf-8") as f:
            f.write(json.dumps(event) + "\n")


class Handler:
    def __init__(self, args, recorder):
        self.args = args
        self.recorder = recorder
        self.tempfailed = 0

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.recorder.write({"event": "ehlo", "name": hostname})
        if self.args.refuse_ehlo:
            return ["502 5.5.1 EHLO not accepted"]
        session.host_name = hostname
        return responses

    async def handle_HELO(self, server, session, envelope, hostname):
        self.recorder.write({"event": "helo", "name": hostname})
        session.host_name = hostname
        return "250 {}".format(server.hostname)

    # Replaces the built-in PLAIN so that the authorization identity is seen;
    # the check itself is the authenticator's.
    async def auth_PLAIN(self, server, args):
        if len(args) == 1:
            raw = await server.challenge_auth("")
            if not isinstance(raw, bytes):
                return AuthResult(success=False)
        else:
            try:
                raw = base64.b64decode(args[1].encode(), validate=True)
            except ValueError:
                await server.push("501 5.5.2 Can't decode base64")
                return AuthResult(success=False, handled=True)
        parts = raw.split(b"\x00")
        if len(parts) != 3:
            await server.push("501 5.5.2 Can't split auth value")
            return AuthResult(success=False, handled=True)
        server.session.plain_authzid = parts[0].decode("utf-8", "replace")
        return server._authenticate("PLAIN", LoginPassword(parts[1], parts[2]))

    async def auth_CRAM__MD5(self, server, args):
        await server.challenge_auth("<1.1@standin.test>")
        self.recorder.write({"event": "auth", "mechanism": "CRAM-MD5", "success": False})
        return AuthResult(success=False, handled=False)

    def authenticator(self, server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        ok = "{}:{}".format(login, password) == self.args.auth
        event = {"event": "auth", "mechanism": mechanism, "login": login,
                 "password": password, "success": ok}
        if mechanism == "PLAIN":
            event["authzid"] = getattr(session, "plain_authzid", "")
        self.recorder.write(event)
        return AuthResult(success=ok, handled=False)

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.args.stall == "mail":
            await asyncio.sleep(3600)
        if self.tempfailed < self.args.tempfail_mail:
            self.tempfailed += 1
            self.recorder.write({"event": "tempfail"})
            return "451 4.3.0 Try again later"
        if self.args.reject_mail_from:
            return "550 5.7.1 Sender rejected"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.args.reject_rcpt:
            return "550 5.1.1 <{}>: Recipient address rejected".format(address)
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.args.stall == "data-end":
            self.recorder.write({"event": "stalled"})
            await asyncio.sleep(3600)
        if self.args.drop_data:
            server.transport.abort()
            return "250 never seen"
        self.recorder.write({
            "event": "message",
            "helo": session.host_name,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "data": envelope.original_content.decode("utf-8", "replace"),
        })
        return "250 2.0.0 Message accepted"


class RecordingSMTP(SMTP):
    def __init__(self, recorder, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.recorder = recorder

    def connection_made(self, transport):
        self.recorder.write({"event": "connect"})
        super().connection_made(transport)

    async def _handle_client(self):
        if self.recorder.ready and self.event_handler.args.stall == "greeting":
            await asyncio.sleep(3600)
        return await super()._handle_client()


class StandinController(Controller):
    def __init__(self, recorder, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.recorder = recorder

    def factory(self):
        return RecordingSMTP(self.recorder, self.handler, **self.SMTP_kwargs)

    def _trigger_server(self):
        # With port 0 the probe must use the port actually bound.
        self.port = self.server.sockets[0].getsockname()[1]
        super()._trigger_server()


def main():
    parser = argparse.ArgumentParser(description="stand-in SMTP server with implicit TLS")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--auth", default="")
    parser.add_argument("--mechanisms", default="CRAM-MD5 LOGIN PLAIN")
    parser.add_argument("--reject-mail-from", action="store_true")
    parser.add_argument("--reject-rcpt", action="append", default=[])
    parser.add_argument("--refuse-ehlo", action="store_true")
    parser.add_argument("--drop-data", action="store_true")
    parser.add_argument("--stall", choices=["greeting", "mail", "data-end"])
    parser.add_argument("--tempfail-mail", type=int, default=0)
    args = parser.parse_args()
    warnings.simplefilter("ignore", DeprecationWarning)
    logging.getLogger("mail.log").setLevel(logging.ERROR)  # its own deprecation notes

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    recorder = Recorder(args.record)
    handler = Handler(args, recorder)
    offered = set(args.mechanisms.split())
    controller = StandinController(
        recorder, handler, hostname="127.0.0.1", port=args.port, ssl_context=context,
        server_hostname="standin.test",
        authenticator=handler.authenticator,
        # On an implicit-TLS listener aiosmtpd hides AUTH unless told not to.
        auth_require_tls=not args.auth,
        auth_exclude_mechanism=[m for m in ("CRAM-MD5", "LOGIN", "PLAIN") if m not in offered])
    controller.start()
    recorder.ready = True
    print("READY {}".format(controller.port), flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    threading.Event().wait()


if __name__ == "__main__":
    main()
