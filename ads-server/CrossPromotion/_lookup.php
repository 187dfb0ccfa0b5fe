<?php
// Shared by GroupsController.php and EnableController.php: finds the game named by the query
// value `unique_identifier` in groups.json beside this file.
//
// The identifier is outside input: it must have the Android package-name form and is only ever
// used as a key into the decoded data, never in a file path, a command or an answer header.
// Requested on its own this file defines a function and answers nothing.
declare(strict_types=1);

const CROSS_PROMO_ID_PATTERN = '/^[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z][A-Za-z0-9_]*)+$/D';

/**
 * Returns the game's record from groups.json, or answers a malformed identifier (status 400) or
 * an unknown one (`$unknownAnswer`) and returns null. Neither answer contains "Group" or is "1".
 */
function cross_promo_lookup(string $unknownAnswer): ?array
{
    header('Content-Type: text/plain; charset=utf-8');
    header('Cache-Control: no-store');

    $id = $_GET['unique_identifier'] ?? null;
    if (!is_string($id) || strlen($id) > 255 || preg_match(CROSS_PROMO_ID_PATTERN, $id) !== 1) {
        http_response_code(400);
        echo 'Invalid unique_identifier';
        return null;
    }

    $text = @file_get_contents(__DIR__ . '/groups.json');
    $data = is_string($text) ? json_decode($text, true) : null;
    if (!is_array($data)) {
        http_response_code(500);
        error_log('CrossPromotion: groups.json is missing or not valid JSON');
        echo 'Server data unavailable';
        return null;
    }

    $record = $data[$id] ?? null;
    if (!is_array($record)) {
        echo $unknownAnswer;
        return null;
    }
    return $record;
}
