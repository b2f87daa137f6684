// Points every `step` px along a polyline, ending on its last corner.
export function along(corners, step) {
  const out = [];
  let carried = 0;  // walked since the last point
  for (let i = 1; i < corners.length; i++) {
    const [a, b] = [corners[i - 1], corners[i]];
    const len = Math.hypot(b[0] - a[0], b[1] - a[1]);
    for (let t = step - carried; t < len; t += step) out.push([a[0] + (b[0] - a[0]) * t / len, a[1] + (b[1] - a[1]) * t / len]);
    carried = (carried + len) % step;
  }
  out.push(corners[corners.length - 1]);
  return out;
}
