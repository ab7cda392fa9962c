"""Drives a headless Chromium over the DevTools protocol, for the web page's tests.

Standard library only. Chromium reads commands on its fd 3 and writes replies
and events on its fd 4 (--remote-debugging-pipe), each message JSON ended by a
NUL byte. Every wait has a timeout; a failure shows the end of Chromium's
standard error.

    with StaticServer(site) as server, Browser() as browser:
        page = browser.new_page()
        page.navigate(server.url + "/index.html")
        page.set_files("#choose", ["chime.wav"])
        page.wait_until("document.querySelector('#out').textContent !== ''")
        page.assert_no_errors()
"""

import base64
import fcntl
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from typing import Any, Callable, NamedTuple, Optional

CHROMIUM = os.environ.get("WAVTOH_CHROMIUM", "/usr/bin/chromium")
TIMEOUT = 30.0  # seconds; a loaded two-core machine starts Chromium slowly
POLL = 0.05

# The machine has no outside network: without the background flags Chromium
# keeps trying to reach Google, which slows it and fills its log.
FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
    "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--disable-extensions", "--disable-default-apps",
    "--mute-audio", "--hide-scrollbars", "--remote-debugging-pipe",
]


class CdpError(Exception):
    """The protocol failed: an error reply, a timeout, or Chromium gone."""


class JsError(CdpError):
    """JavaScript evaluated in the page threw; the message is the page's text."""


class Download(NamedTuple):
    path: str                # where the bytes are (named by Chromium's guid)
    suggested_filename: str  # the name the page gave (<a download="...">)
    url: str


class ConsoleMessage(NamedTuple):
    type: str  # log, info, warning, error, ...
    text: str


def _remote_text(obj: dict) -> str:
    if "value" in obj:
        value = obj["value"]
        return value if isinstance(value, str) else json.dumps(value)
    return str(obj.get("unserializableValue", obj.get("description", obj.get("type", ""))))


def _exception_text(details: dict) -> str:
    exception = details.get("exception") or {}
    if exception:
        return exception.get("description") or _remote_text(exception)
    return details.get("text", "")


def _high_fd(fd: int) -> int:
    """A copy of fd numbered 10 or above (closing fd), out of the way of 3 and 4."""
    high = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return high


class Browser:
    """One Chromium with a fresh profile; a context manager that always ends it."""

    def __init__(self, chromium: str = CHROMIUM, timeout: float = TIMEOUT, args=()):
        self.chromium = chromium
        self.timeout = timeout
        self.args = list(args)
        self.process: Optional[subprocess.Popen] = None
        self.profile = ""
        self._lock = threading.Condition()
        self._write_lock = threading.Lock()
        self._next_id = 0
        self._replies: dict = {}
        self._events: list = []  # [method, params, sessionId, taken]
        self._listeners: list = []
        self._closed = False
        self._to_chromium = -1
        self._from_chromium = -1
        self._reader: Optional[threading.Thread] = None
        self.reader_errors: list = []
        self.download_folder = ""

    # -- start and end ------------------------------------------------------
    def __enter__(self) -> "Browser":
        self.launch()
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def launch(self) -> None:
        if not os.access(self.chromium, os.X_OK):
            raise CdpError(f"no Chromium at {self.chromium}")
        self.profile = tempfile.mkdtemp(prefix="wavtoh-chromium-")
        try:
            self._start()
            self.send("Browser.getVersion")  # answers once Chromium listens
        except BaseException:
            self.close()
            raise

    def _start(self) -> None:
        commands_read, commands_write = os.pipe()
        replies_read, replies_write = os.pipe()
        child_read, child_write = _high_fd(commands_read), _high_fd(replies_write)
        self._to_chromium, self._from_chromium = commands_write, replies_read
        os.set_inheritable(self._to_chromium, False)
        os.set_inheritable(self._from_chromium, False)
        self.stderr_path = os.path.join(self.profile, "chromium-stderr.txt")
        profile = os.path.join(self.profile, "profile")
        # subprocess keeps a passed fd's number; bash moves the two onto 3 and 4.
        wrapper = f'exec 3<&{child_read} 4>&{child_write} {child_read}<&- {child_write}>&- && exec "$@"'
        with open(self.stderr_path, "wb") as log:
            self.process = subprocess.Popen(
                ["/bin/bash", "-c", wrapper, "chromium", self.chromium, *FLAGS,
                 f"--user-data-dir={profile}", *self.args, "about:blank"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                pass_fds=(child_read, child_write), start_new_session=True)
        os.close(child_read)
        os.close(child_write)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def close(self) -> None:
        """Ends Chromium (politely, then by killing its process group) and removes the profile."""
        if self.process is not None:
            if self.process.poll() is None and not self._closed:
                try:
                    self.send("Browser.close", timeout=5)
                except CdpError:
                    pass
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            try:  # its helpers (renderer, zygote) share the group
                os.killpg(self.process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            self.process.wait()
            self.process = None
        if self._reader is not None:  # Chromium gone, its pipe ends: the reader sees EOF
            self._reader.join(timeout=5)
            self._reader = None
        for fd in (self._to_chromium, self._from_chromium):
            if fd >= 0:
                os.close(fd)
        self._to_chromium = self._from_chromium = -1
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = ""

    def stderr_tail(self, lines: int = 30) -> str:
        try:
            with open(self.stderr_path, "rb") as log:
                text = log.read().decode("utf-8", "replace")
        except (OSError, AttributeError):
            return ""
        return "\n".join(text.splitlines()[-lines:])

    def _fail(self, message: str) -> CdpError:
        tail = self.stderr_tail()
        return CdpError(message + (f"\nChromium's standard error ends:\n{tail}" if tail else ""))

    # -- the pipe -------------------------------------------------------------
    def _read(self) -> None:
        buffer = b""
        while True:
            try:
                chunk = os.read(self._from_chromium, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                break
            buffer += chunk
            *messages, buffer = buffer.split(b"\0")
            for raw in messages:
                try:
                    self._dispatch(json.loads(raw))
                except Exception as error:  # a bad message or listener must not stop the reading
                    self.reader_errors.append(repr(error))
        with self._lock:
            self._closed = True
            self._lock.notify_all()

    def _dispatch(self, message: dict) -> None:
        with self._lock:
            if "id" in message:
                self._replies[message["id"]] = message
            else:
                event = [message["method"], message.get("params", {}), message.get("sessionId"), False]
                self._events.append(event)
                for listener in self._listeners:
                    listener(event[0], event[1], event[2])
            self._lock.notify_all()

    def _wait(self, ready: Callable[[], Any], timeout: float, what: str) -> Any:
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                result = ready()
                if result is not None:
                    return result
                if self._closed:
                    raise self._fail(f"Chromium closed its pipe while waiting for {what}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise self._fail(f"no {what} within {timeout:g} s")
                self._lock.wait(left)

    def send(self, method: str, params: Optional[dict] = None, session: Optional[str] = None,
             timeout: Optional[float] = None) -> dict:
        """Sends a command and returns its result; raises CdpError on an error reply."""
        with self._lock:
            if self._closed:
                raise self._fail(f"Chromium closed its pipe: cannot send {method}")
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        with self._write_lock:
            try:
                while data:
                    data = data[os.write(self._to_chromium, data):]
            except OSError as error:
                raise self._fail(f"Chromium closed its pipe: cannot send {method} ({error})") from None
        reply = self._wait(lambda: self._replies.pop(ident, None), timeout or self.timeout,
                           f"reply to {method}")
        if "error" in reply:
            raise CdpError(f"{method} failed: {reply['error'].get('message')} {reply['error'].get('data', '')}".rstrip())
        return reply.get("result", {})

    def mark(self) -> int:
        """The position of the next event: wait_event(since=mark) ignores the earlier ones."""
        with self._lock:
            return len(self._events)

    def wait_event(self, method: str, predicate: Optional[Callable[[dict], bool]] = None,
                   session: Optional[str] = None, timeout: Optional[float] = None,
                   since: int = 0) -> dict:
        """Returns the params of the first event not yet taken that has this method, comes
        from this session (None: the browser itself) and satisfies the predicate."""
        def find():
            for event in self._events[since:]:
                name, params, from_session, taken = event
                if (not taken and name == method and from_session == session
                        and (predicate is None or predicate(params))):
                    event[3] = True
                    return params
            return None
        return self._wait(find, timeout or self.timeout, f"event {method}")

    def add_listener(self, listener: Callable[[str, dict, Optional[str]], None]) -> None:
        """Calls listener(method, params, sessionId) for each later event, on the reading thread."""
        with self._lock:
            self._listeners.append(listener)

    # -- pages and downloads ------------------------------------------------
    def new_page(self, url: str = "about:blank") -> "Page":
        """Opens a tab and attaches to it; console messages and exceptions are collected from now."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        if url != "about:blank":
            page.navigate(url)
        return page

    def allow_downloads(self, folder: str) -> None:
        """Saves downloads into folder (each under its guid) and reports their progress."""
        os.makedirs(folder, exist_ok=True)
        self.download_folder = os.path.abspath(folder)
        self.send("Browser.setDownloadBehavior", {
            "behavior": "allowAndName", "downloadPath": self.download_folder, "eventsEnabled": True})

    def wait_download(self, timeout: Optional[float] = None, since: int = 0) -> Download:
        """Waits for the next download to begin and complete (allow_downloads first)."""
        if not self.download_folder:
            raise CdpError("wait_download needs allow_downloads(folder) first")
        timeout = timeout or self.timeout
        begun = self.wait_event("Browser.downloadWillBegin", timeout=timeout, since=since)
        guid = begun["guid"]
        progress = self.wait_event(
            "Browser.downloadProgress",
            lambda params: params["guid"] == guid and params["state"] in ("completed", "canceled"),
            timeout=timeout, since=since)
        if progress["state"] != "completed":
            raise CdpError(f"the download of {begun['suggestedFilename']} was canceled")
        path = progress.get("filePath") or os.path.join(self.download_folder, guid)
        return Download(path, begun["suggestedFilename"], begun["url"])


class Page:
    """One tab, attached with a flat session."""

    def __init__(self, browser: Browser, target_id: str, session: str):
        self.browser = browser
        self.target_id = target_id
        self.session = session
        self.console: list = []     # ConsoleMessage, in order
        self.exceptions: list = []  # the text of each uncaught exception
        browser.add_listener(self._collect)
        self.send("Page.enable")
        self.send("Runtime.enable")

    def _collect(self, method: str, params: dict, session: Optional[str]) -> None:
        if session != self.session:
            return
        if method == "Runtime.consoleAPICalled":
            text = " ".join(_remote_text(arg) for arg in params.get("args", []))
            self.console.append(ConsoleMessage(params.get("type", ""), text))
        elif method == "Runtime.exceptionThrown":
            self.exceptions.append(_exception_text(params.get("exceptionDetails", {})))

    def send(self, method: str, params: Optional[dict] = None, timeout: Optional[float] = None) -> dict:
        return self.browser.send(method, params, self.session, timeout)

    def wait_event(self, method: str, predicate: Optional[Callable[[dict], bool]] = None,
                   timeout: Optional[float] = None, since: int = 0) -> dict:
        return self.browser.wait_event(method, predicate, self.session, timeout, since)

    def navigate(self, url: str, timeout: Optional[float] = None) -> None:
        """Loads url and waits for its load event; raises on a network error."""
        since = self.browser.mark()
        result = self.send("Page.navigate", {"url": url}, timeout)
        if result.get("errorText"):
            raise CdpError(f"cannot load {url}: {result['errorText']}")
        self.wait_event("Page.loadEventFired", timeout=timeout, since=since)

    def evaluate(self, expression: str, timeout: Optional[float] = None) -> Any:
        """The value of a JavaScript expression (a promise is awaited); JsError if it throws."""
        result = self.send("Runtime.evaluate", {
            "expression": expression, "awaitPromise": True, "returnByValue": True,
            "userGesture": True}, timeout)
        if "exceptionDetails" in result:
            raise JsError(f"{expression}: {_exception_text(result['exceptionDetails'])}")
        value = result.get("result", {})
        return value.get("value", value.get("unserializableValue"))

    def wait_until(self, expression: str, timeout: Optional[float] = None) -> Any:
        """Polls the expression every 50 ms until it is truthy and returns its value."""
        timeout = timeout or self.browser.timeout
        deadline = time.monotonic() + timeout
        last: Any = None
        while True:
            try:
                last = self.evaluate(expression, timeout=max(deadline - time.monotonic(), POLL))
                if last:
                    return last
            except JsError as error:
                last = f"threw {error}"
            except CdpError as error:  # a navigation replaced the page under the poll
                if "context" not in str(error).lower():
                    raise
                last = str(error)
            if time.monotonic() >= deadline:
                raise CdpError(f"still not true after {timeout:g} s: {expression} (last value: {last!r})")
            time.sleep(POLL)

    def _node(self, selector: str) -> int:
        root = self.send("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
        node = self.send("DOM.querySelector", {"nodeId": root, "selector": selector})["nodeId"]
        if not node:
            raise CdpError(f"no element matches {selector}")
        return node

    def set_files(self, selector: str, paths: list) -> None:
        """Chooses files in an <input type=file> (the page gets input and change events)."""
        self.send("DOM.setFileInputFiles", {
            "files": [os.path.abspath(path) for path in paths], "nodeId": self._node(selector)})

    def drop_files(self, selector: str, paths: list) -> None:
        """Drags files from outside the page onto the middle of an element and drops them:
        the page gets dragenter, dragover and drop with the files in dataTransfer."""
        box = self.evaluate(
            f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
            " if (!e) return null; e.scrollIntoView({block: 'center'});"
            " const r = e.getBoundingClientRect();"
            " return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })()")
        if not box:
            raise CdpError(f"no element matches {selector}")
        data = {"items": [], "files": [os.path.abspath(path) for path in paths],
                "dragOperationsMask": 1}  # copy
        for kind in ("dragEnter", "dragOver", "drop"):
            self.send("Input.dispatchDragEvent", {"type": kind, "x": box["x"], "y": box["y"], "data": data})

    def errors(self) -> list:
        """console.error/assert messages and uncaught exceptions so far."""
        return ([f"console.{m.type}: {m.text}" for m in self.console if m.type in ("error", "assert")]
                + [f"uncaught: {text}" for text in self.exceptions])

    def assert_no_errors(self) -> None:
        found = self.errors()
        if found:
            raise AssertionError("the page reported errors:\n" + "\n".join(found))

    def screenshot(self, path: str, full_page: bool = False, clip: Optional[dict] = None) -> str:
        """Saves a PNG of the viewport, the whole page, or clip {x, y, width, height} (CSS pixels)."""
        params: dict = {"format": "png"}
        if full_page:
            size = self.send("Page.getLayoutMetrics")["cssContentSize"]
            clip = {"x": 0, "y": 0, "width": size["width"], "height": size["height"]}
            params["captureBeyondViewport"] = True
        if clip:
            params["clip"] = {"scale": 1, **clip}
        data = self.send("Page.captureScreenshot", params)["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))
        return path

    def set_viewport(self, width: int, height: int, scale: float = 1, mobile: bool = False) -> None:
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".mjs": "text/javascript", ".json": "application/json"}

    def end_headers(self) -> None:
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format: str, *args) -> None:  # noqa: A002 (the base's name)
        pass


class StaticServer:
    """Serves a folder on a free loopback port while in a with block; .url has no trailing slash."""

    def __init__(self, folder: str):
        self.folder = os.path.abspath(folder)
        self.server: Optional[http.server.ThreadingHTTPServer] = None
        self.thread: Optional[threading.Thread] = None
        self.url = ""

    def __enter__(self) -> "StaticServer":
        handler = functools.partial(_QuietHandler, directory=self.folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, args=(POLL,), daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc) -> None:
        assert self.server is not None and self.thread is not None
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=5)
