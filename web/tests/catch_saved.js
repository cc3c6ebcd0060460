// Run in the page by the panel tests of browsers whose downloads a test
// cannot reach: «Сохранить» then hands its file to window.savedFile (its
// name and text) instead of the browser's downloads.
(() => {
    const create = URL.createObjectURL;
    let lastBlob = null;
    URL.createObjectURL = (blob) => {
        lastBlob = blob;
        return create.call(URL, blob);
    };
    window.savedFile = null;
    HTMLAnchorElement.prototype.click = function () {
        const name = this.download;
        lastBlob.text().then((text) => {
            window.savedFile = { name, text };
        });
    };
})();
