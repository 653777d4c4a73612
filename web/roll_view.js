// web/roll_view.js
// Draws the piano rolls the worker computed (roll_data.js) on canvases: one
// lane per MIDI channel that has notes before or after, the same lanes in both
// pictures, so that a drum part that turned melodic, or a channel that went
// silent, shows at a glance. Melodic notes are drawn as bars in blue, drum
// hits as orange marks, and the label of a lane that plays drums says so.
// A canvas is drawn at the width the page gives it, in the screen's pixels:
// the labels and lanes keep their size in CSS pixels from a phone's width up,
// and only the time axis is stretched (each cell of the grid a whole block of
// one colour, never blended).

const labelWidth = 34;  // CSS pixels, as every measure here
const laneHeight = 18;
const laneGap = 3;
const labelFont = "bold 12px system-ui, sans-serif";
const melodicColour = [37, 99, 235];
const drumColour = [234, 88, 12];

// The channels (0-15) that have notes in any of the pictures.
export function lanesShown(rolls) {
  const shown = [];
  for (let c = 0; c < 16; ++c) {
    if (rolls.pictures.some((picture) => picture.lanes[c].notes > 0)) shown.push(c);
  }
  return shown;
}

// The height the canvas of `shown` lanes takes, in CSS pixels.
export function rollHeight(shown) {
  return Math.max(1, shown.length) * (laneHeight + laneGap) + laneGap;
}

// Draws picture `index` of `rolls` on `canvas`, with `shown` lanes, at the
// canvas's present width; false when it has none yet (not laid out).
export function drawRoll(canvas, rolls, index, shown, pixelRatio = 1) {
  const cssWidth = canvas.clientWidth;
  if (cssWidth === 0) return false;
  const { columns, rows } = rolls;
  const picture = rolls.pictures[index];
  const cssHeight = rollHeight(shown);
  canvas.width = Math.round(cssWidth * pixelRatio);
  canvas.height = Math.round(cssHeight * pixelRatio);
  const context = canvas.getContext("2d");
  context.setTransform(pixelRatio, 0, 0, pixelRatio, 0, 0);
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, cssWidth, cssHeight);

  // The grid of the shown lanes at its own size (a pixel per cell), then
  // stretched onto the canvas beside the labels.
  const grid = document.createElement("canvas");
  grid.width = columns;
  grid.height = Math.max(1, shown.length) * rows;
  const gridContext = grid.getContext("2d");
  const image = gridContext.createImageData(columns, grid.height);
  const pixels = image.data;
  shown.forEach((channel, laneIndex) => {
    const shade = laneIndex % 2 === 0 ? [244, 244, 248] : [236, 236, 240];
    for (let row = 0; row < rows; ++row) {
      const cells = (channel * rows + row) * columns;
      for (let x = 0; x < columns; ++x) {
        const cell = picture.grid[cells + x];
        const colour = cell === 2 ? drumColour : cell === 1 ? melodicColour : shade;
        const at = ((laneIndex * rows + row) * columns + x) * 4;
        pixels[at] = colour[0];
        pixels[at + 1] = colour[1];
        pixels[at + 2] = colour[2];
        pixels[at + 3] = 255;
      }
    }
  });
  gridContext.putImageData(image, 0, 0);
  context.imageSmoothingEnabled = false;
  const laneWidth = Math.max(1, cssWidth - labelWidth);
  shown.forEach((channel, laneIndex) => {
    const top = laneGap + laneIndex * (laneHeight + laneGap);
    context.drawImage(grid, 0, laneIndex * rows, columns, rows, labelWidth, top, laneWidth, laneHeight);
  });

  context.font = labelFont;
  context.textBaseline = "middle";
  shown.forEach((channel, laneIndex) => {
    const top = laneGap + laneIndex * (laneHeight + laneGap);
    const lane = picture.lanes[channel];
    const drums = lane.drumNotes > 0;
    context.fillStyle = drums ? `rgb(${drumColour.join(",")})` : lane.notes > 0 ? "#1f2937" : "#9ca3af";
    context.fillText(`${channel + 1}${drums ? " ◆" : ""}`, 3, top + laneHeight / 2 + 1);
  });
  return true;
}

// What a picture shows, for its label: how many channels sound and which
// play drums.
export function describeRoll(rolls, index, shown) {
  const picture = rolls.pictures[index];
  const sounding = shown.filter((c) => picture.lanes[c].notes > 0);
  const drums = shown.filter((c) => picture.lanes[c].drumNotes > 0).map((c) => c + 1);
  return { channels: sounding.length, drums };
}
