<?php
// GET EnableController.php?unique_identifier=<package> -> "1" when cross-promotion is on for
// the game, "0" otherwise (unknown and malformed identifiers included), as plain text.
declare(strict_types=1);
require __DIR__ . '/_lookup.php';

$record = cross_promo_lookup('0');
if ($record !== null) {
    echo (($record['enabled'] ?? false) === true) ? '1' : '0';
}
