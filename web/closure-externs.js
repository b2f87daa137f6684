/**
 * @fileoverview Browser names the closure compiler's externs lack, used by
 * the game's JS glue.
 * @externs
 */
var localStorage;
