"""Nothing leaves the machine: the page opened from file:// makes no request
at all, works with the network off (a table scored in its worker too), and
served by a static web server asks it for nothing but itself; it stores
nothing."""

import http.server
import json
import os
import pathlib
import threading
import unittest

import browser

PAGE = pathlib.Path(os.environ["QUORVEL_PAGE"]).resolve()
SCORE_ONE = ("return quorvel.ready.then(() => quorvel.score({sex: 'male', age: '30',"
             " A: '5', B: '5', C: '5', E: '5', F: '5', G: '5', H: '5', I: '5', L: '5',"
             " M: '5', N: '5', O: '5', Q1: '5', Q2: '5', Q3: '5', Q4: '5'}).results.FM4)")
# A table scored in the page's worker.
SCORE_TABLE = ("const done = arguments[0];"
               "const table = 'sex;age;A;B;C;E;F;G;H;I;L;M;N;O;Q1;Q2;Q3;Q4\\nM;30' + ';5'.repeat(16) + '\\n';"
               "quorvel.scoreTable(new Blob([table])).then((r) => done(r.scored), (e) => done(String(e)));")


class Requests(http.server.SimpleHTTPRequestHandler):
    seen = []

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=str(PAGE.parent), **kwargs)

    def log_message(self, format, *args):
        Requests.seen.append(self.path)


class Isolation(unittest.TestCase):
    def setUp(self):
        self.driver = browser.start("ru", log_network=True)

    def tearDown(self):
        browser.stop(self.driver)

    def requested(self):
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                url = message["params"]["request"]["url"]
                # What reaches out of the browser; its own chrome: pages and
                # data: images read nothing.
                if url.startswith(("http:", "https:", "ws:", "wss:", "ftp:", "file:")):
                    urls.append(url)
        return urls

    def use_the_page(self):
        self.assertEqual(self.driver.execute_script(SCORE_ONE), "4")
        self.assertEqual(self.driver.execute_async_script(SCORE_TABLE), 1)
        self.driver.find_element("id", "Command1").click()  # a refused "Ввод" too
        self.driver.find_element("id", "messageOk").click()

    def test_from_a_file_no_request_and_works_offline(self):
        self.driver.get(PAGE.as_uri())
        self.use_the_page()
        self.assertEqual([u for u in self.requested() if u != PAGE.as_uri()], [])

        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        self.driver.refresh()
        self.use_the_page()

    def test_served_it_fetches_nothing_and_stores_nothing(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Requests)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            origin = f"http://127.0.0.1:{server.server_address[1]}"
            self.driver.get(f"{origin}/{PAGE.name}")
            self.use_the_page()
            # The page's own policy forbids any connection, even to its server.
            refused = self.driver.execute_async_script(
                "fetch(arguments[0]).then(() => arguments[1]('fetched'),"
                " () => arguments[1]('refused'))", f"{origin}/probe", )
            self.assertEqual(refused, "refused")
            stored = self.driver.execute_script(
                "return [document.cookie, localStorage.length, sessionStorage.length]")
            self.assertEqual(stored, ["", 0, 0])
        finally:
            server.shutdown()
        self.assertEqual(Requests.seen, [f"/{PAGE.name}"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
