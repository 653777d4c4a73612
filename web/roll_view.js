// web/roll_view.js
// Draws the piano rolls the worker computed (roll_data.js) on canvases: one
// lane per MIDI channel that has notes before or after, the same lanes in both
// pictures, so that a drum part that turned melodic, or a channel that went
// silent, shows at a glance. Melodic notes are drawn as bars in blue, drum
// hits as orange marks, and the label of a lane that plays drums says so.

const labelWidth = 64;
const rowHeight = 2;
const laneGap = 3;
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

// Draws picture `index` of `rolls` on `canvas`, with `shown` lanes.
export function drawRoll(canvas, rolls, index, shown) {
  const { columns, rows } = rolls;
  const picture = rolls.pictures[index];
  const laneHeight = rows * rowHeight;
  const width = labelWidth + columns;
  const height = Math.max(1, shown.length) * (laneHeight + laneGap) + laneGap;
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, width, height);
  const image = context.createImageData(columns, height);
  const pixels = image.data;
  shown.forEach((channel, laneIndex) => {
    const top = laneGap + laneIndex * (laneHeight + laneGap);
    for (let y = 0; y < laneHeight; ++y) {
      const shade = laneIndex % 2 === 0 ? 244 : 236;
      const row = Math.floor(y / rowHeight);
      const cells = (channel * rows + row) * columns;
      for (let x = 0; x < columns; ++x) {
        const cell = picture.grid[cells + x];
        const colour = cell === 2 ? drumColour : cell === 1 ? melodicColour : [shade, shade, shade + 4];
        const at = ((top + y) * columns + x) * 4;
        pixels[at] = colour[0];
        pixels[at + 1] = colour[1];
        pixels[at + 2] = colour[2];
        pixels[at + 3] = 255;
      }
    }
  });
  context.putImageData(image, labelWidth, 0);
  context.font = "bold 17px system-ui, sans-serif";
  context.textBaseline = "middle";
  shown.forEach((channel, laneIndex) => {
    const top = laneGap + laneIndex * (laneHeight + laneGap);
    const lane = picture.lanes[channel];
    const drums = lane.drumNotes > 0;
    context.fillStyle = drums ? `rgb(${drumColour.join(",")})` : lane.notes > 0 ? "#1f2937" : "#9ca3af";
    context.fillText(`${channel + 1}${drums ? " ◆" : ""}`, 6, top + laneHeight / 2 + 1);
  });
}

// What a picture shows, for its label: how many channels sound and which
// play drums.
export function describeRoll(rolls, index, shown) {
  const picture = rolls.pictures[index];
  const sounding = shown.filter((c) => picture.lanes[c].notes > 0);
  const drums = shown.filter((c) => picture.lanes[c].drumNotes > 0).map((c) => c + 1);
  return { channels: sounding.length, drums };
}
