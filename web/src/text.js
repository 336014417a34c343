// Bytes and the editor's text. The page gives the core its source and input as UTF-8 (what
// today's editors save, and what a terminal shows); the events carry bytes as characters
// (Latin-1, docs/events.md), and their offsets count bytes.

// Bytes held as characters, as a terminal on UTF-8 shows them: UTF-8 where they are, any
// other byte as its Latin-1 character.
export function shownText(bytes) {
  if (!/[\x80-\xff]/.test(bytes)) return bytes;
  let out = "";
  for (let i = 0; i < bytes.length;) {
    const b = bytes.charCodeAt(i);
    const n = b >= 0xf0 && b < 0xf5 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 && b < 0xe0 ? 2 : 1;
    if (b >= 0x80 && n > 1 && i + n <= bytes.length) {
      let code = b & (0xff >> (n + 1));
      let ok = true;
      for (let j = 1; j < n && ok; j++) {
        const c = bytes.charCodeAt(i + j);
        ok = (c & 0xc0) === 0x80;
        code = (code << 6) | (c & 0x3f);
      }
      const least = [0, 0, 0x80, 0x800, 0x10000][n];
      if (ok && code >= least && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)) {
        out += String.fromCodePoint(code);
        i += n;
        continue;
      }
    }
    out += bytes[i];
    i++;
  }
  return out;
}

// For a text, the character index of each byte offset of its UTF-8 encoding.
export function byteOffsets(text) {
  const index = [];
  for (let i = 0; i < text.length; i++) {
    const c = text.codePointAt(i);
    const n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    for (let j = 0; j < n; j++) index.push(i);
    if (c >= 0x10000) i++;
  }
  index.push(text.length);
  return (offset) => index[Math.max(0, Math.min(offset, index.length - 1))];
}

// Bytes [from, to) as characters, one a byte (Latin-1), as the core's texts are.
export function latin1(bytes, from = 0, to = bytes.length) {
  let s = "";
  for (let i = from; i < to; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, Math.min(i + 8192, to)));
  return s;
}

// A text's UTF-8 bytes as characters (as the events give bytes).
export function utf8Chars(text) {
  return latin1(new TextEncoder().encode(text));
}
