// The page's own words (loading, download errors, "update ready", "Try again", the "turn your
// phone" picture's label, the noscript text) come from the game's catalogues (assets/lang/*.po,
// the "web." keys), so that the page speaks the parents' language before the game's code has
// loaded. At build time they become a small table in index.html, with each catalogue's
// language, direction and font; the English words are written into the page itself as the
// fallback for a browser without script.
import fs from 'node:fs';
import path from 'node:path';

export const kWebPrefix = 'web.';
export const kFallbackLanguage = 'en';

// The body of a .po string literal ("..." without its quotes), unescaped as gettext does.
function unquote(literal) {
    return literal.replace(/\\(["\\nt])/g, (_, c) => (c === 'n' ? '\n' : c === 't' ? '\t' : c));
}

// A catalogue's messages (msgid -> msgstr, the header under "") — the subset of .po the
// catalogues use: no contexts; a plural's first form stands for it.
export function parsePo(text, file = 'catalogue') {
    const messages = new Map();
    let id = null;
    let str = null;
    let field = null;
    const finish = () => {
        if (id !== null && str !== null) {
            messages.set(id, str);
        }
        id = str = field = null;
    };
    text.split('\n').forEach((raw, i) => {
        const line = raw.trim();
        let match;
        if (!line || line.startsWith('#')) {
            if (!line) {
                finish();
            }
        } else if ((match = /^msgid\s+"(.*)"$/.exec(line))) {
            finish();
            id = unquote(match[1]);
            field = 'id';
        } else if ((match = /^msgid_plural\s+"(.*)"$/.exec(line))) {
            field = 'plural';
        } else if ((match = /^msgstr(?:\[0\])?\s+"(.*)"$/.exec(line))) {
            str = unquote(match[1]);
            field = 'str';
        } else if (/^msgstr\[\d+\]/.test(line)) {
            field = 'other';
        } else if ((match = /^"(.*)"$/.exec(line))) {
            if (field === 'id') {
                id += unquote(match[1]);
            } else if (field === 'str') {
                str += unquote(match[1]);
            }
        } else {
            throw new Error(`${file}:${i + 1}: not a line of a catalogue: ${line}`);
        }
    });
    finish();
    return messages;
}

function headerField(header, name) {
    const match = new RegExp(`^${name}:\\s*(.*)$`, 'm').exec(header || '');
    return match ? match[1].trim() : null;
}

// { languages: {CODE: {dir, font, words: {key: text}}}, fallback: 'en' } from the catalogues of
// `langDir`; the English catalogue must hold every page word any other catalogue has.
export function pageWords(langDir) {
    const languages = {};
    for (const file of fs.readdirSync(langDir).filter((f) => f.endsWith('.po')).sort()) {
        const messages = parsePo(fs.readFileSync(path.join(langDir, file), 'utf8'), file);
        const header = messages.get('');
        const code = headerField(header, 'Language');
        if (!code) {
            throw new Error(`${file}: the header names no Language`);
        }
        const words = {};
        for (const [key, text] of messages) {
            if (key.startsWith(kWebPrefix)) {
                words[key.slice(kWebPrefix.length)] = text;
            }
        }
        languages[code] = {
            dir: headerField(header, 'X-Direction') === 'rtl' ? 'rtl' : 'ltr',
            font: headerField(header, 'X-Font') || 'Comfortaa',
            words,
        };
    }
    const english = languages[kFallbackLanguage];
    if (!english || Object.keys(english.words).length === 0) {
        throw new Error(`the ${kFallbackLanguage} catalogue has no "${kWebPrefix}" words for the page`);
    }
    for (const [code, language] of Object.entries(languages)) {
        for (const key of Object.keys(language.words)) {
            if (!(key in english.words)) {
                throw new Error(`${code}.po has "${kWebPrefix}${key}", which the English catalogue lacks`);
            }
        }
    }
    return { fallback: kFallbackLanguage, languages };
}

function escapeHtml(text) {
    return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

// The page with its marks filled in: "@web.KEY@" by the English words (as HTML text), and
// "@WORDS@" (inside a <script type="application/json">) by the table. A mark with no English
// word is an error, so that no key shows on the page.
export function fillPage(html, table) {
    const english = table.languages[table.fallback].words;
    const json = JSON.stringify(table).replace(/</g, '\\u003c');
    if (!html.includes('@WORDS@')) {
        throw new Error('the page lacks its @WORDS@ mark');
    }
    return html.replace('@WORDS@', json).replace(/@web\.([a-z0-9_]+)@/g, (_, key) => {
        if (!(key in english)) {
            throw new Error(`the page names "${kWebPrefix}${key}", which the English catalogue lacks`);
        }
        return escapeHtml(english[key]);
    });
}
