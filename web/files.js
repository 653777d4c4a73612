// web/files.js
// The songs the user gives the page: from a drop (files and whole folders,
// walked to the bottom) or from the file pickers. Files given one by one are
// all taken, so that a file that is no song is told so; inside folders only
// the song names (.mid .midi .kar .smf .rmi) are taken and the rest counted.
// Each song keeps the path it was found under, folders included.

const songPattern = /\.(mid|midi|kar|smf|rmi)$/i;

export function isSongName(name) {
  return songPattern.test(name);
}

// Everything in a directory entry, to the bottom: [{ file, path }].
async function walk(entry, path) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    return [{ file, path: path + file.name, inFolder: path !== "" }];
  }
  const reader = entry.createReader();
  const found = [];
  for (;;) {
    // readEntries gives a part of the directory at a time, and nothing at its end.
    const part = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (part.length === 0) break;
    for (const child of part) found.push(...(await walk(child, `${path}${entry.name}/`)));
  }
  return found;
}

// The songs of a drop: { songs: [{ file, path }], leftOut }.
export async function filesOfDrop(dataTransfer) {
  const entries = [];
  for (const item of dataTransfer.items) {
    const entry = item.kind === "file" && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry !== null) entries.push(entry);
  }
  let found = [];
  if (entries.length > 0) {
    for (const entry of entries) found.push(...(await walk(entry, "")));
  } else {
    found = [...dataTransfer.files].map((file) => ({ file, path: file.name, inFolder: false }));
  }
  return sorted(found);
}

// The songs of a file picker's choice (a folder choice gives relative paths).
export function filesOfPicker(fileList) {
  return sorted(
    [...fileList].map((file) => {
      const path = file.webkitRelativePath || file.name;
      return { file, path, inFolder: file.webkitRelativePath !== "" && file.webkitRelativePath !== undefined };
    }),
  );
}

function sorted(found) {
  const songs = found.filter((f) => !f.inFolder || isSongName(f.path));
  songs.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  return { songs: songs.map(({ file, path }) => ({ file, path })), leftOut: found.length - songs.length };
}

// A name for each result in the zip, never two alike: the song's own path,
// with " (2)", " (3)", ... before the extension for the later of two alike.
export function uniqueNames(paths) {
  const taken = new Set();
  return paths.map((path) => {
    let name = path;
    for (let n = 2; taken.has(name.toLowerCase()); ++n) {
      const dot = path.lastIndexOf(".");
      name = dot > path.lastIndexOf("/") ? `${path.slice(0, dot)} (${n})${path.slice(dot)}` : `${path} (${n})`;
    }
    taken.add(name.toLowerCase());
    return name;
  });
}
