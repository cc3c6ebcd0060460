// Debian's Firefox ESR started headless for the page's tests, with the
// options a test adds (preferences, environment).

import puppeteer from "puppeteer-core";

export function launchFirefox(options = {}) {
    return puppeteer.launch({
        browser: "firefox",
        executablePath: process.env.QUORVEL_FIREFOX || "/usr/bin/firefox-esr",
        headless: true,
        ...options,
    });
}
