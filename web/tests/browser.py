"""Starts Debian's headless Chromium under chromedriver for the page's tests."""

import os
import shutil
import subprocess
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys


def start_xvfb():
    """An X server of the test's own, on the display it picks, which
    DISPLAY then names; returns its process."""
    # Xvfb writes the display it chose to the pipe once it is ready.
    ready, written = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(written), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=[written], stderr=subprocess.DEVNULL)
    os.close(written)
    with os.fdopen(ready) as display:
        os.environ["DISPLAY"] = ":" + display.readline().strip()
    return server


def find(program, setting):
    """A program from its setting (an environment variable) or the PATH."""
    path = os.environ.get(setting) or shutil.which(program)
    if not path:
        raise SystemExit(f"{program} not found: install it or set {setting}")
    return path


def start(language, log_network=False, downloads=None):
    options = webdriver.ChromeOptions()
    options.binary_location = find("chromium", "QUORVEL_CHROMIUM")
    profile = tempfile.mkdtemp(prefix="quorvel-chromium-")
    for argument in (
        "--headless=new",
        "--disable-gpu",
        "--disable-dev-shm-usage",
        "--disable-quic",
        "--no-first-run",
        # Without these Chromium reaches for Google's hosts at every start.
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--window-size=900,700",
        f"--lang={language}",
        f"--user-data-dir={profile}",
    ):
        options.add_argument(argument)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root otherwise
    prefs = {"intl.accept_languages": language}
    if downloads:
        prefs.update({"download.default_directory": str(downloads),
                      "download.prompt_for_download": False})
    options.add_experimental_option("prefs", prefs)
    if log_network:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service(find("chromedriver", "QUORVEL_CHROMEDRIVER")),
                              options=options)
    driver.quorvel_profile = profile
    return driver


def stop(driver):
    driver.quit()
    shutil.rmtree(driver.quorvel_profile, ignore_errors=True)


# What a person does and sees at the keyboard, in any of the browsers.

def press(driver, *keys):
    ActionChains(driver).send_keys(*keys).perform()


def shift_tab(driver):
    ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()


def focused(driver):
    """The name of the control that holds the focus."""
    return driver.execute_script(
        "const e = document.activeElement; const c = e.closest('.control');"
        "return c ? c.id : e.id")
