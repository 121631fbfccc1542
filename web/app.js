import { loadZolf } from './zolf.js';
window.zolf = await loadZolf();
