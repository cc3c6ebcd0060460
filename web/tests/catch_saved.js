// Run in the page by the panel tests of browsers whose downloads a test
// cannot reach: «Сохранить» then hands its file to window.savedFile (its
// name, its text, and its bytes in base64) instead of the browser's downloads.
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
        lastBlob.arrayBuffer().then((buffer) => {
            const bytes = new Uint8Array(buffer);
            let binary = "";
            for (const b of bytes) binary += String.fromCharCode(b);
            window.savedFile = { name, text: new TextDecoder().decode(bytes), base64: btoa(binary) };
        });
    };
})();
