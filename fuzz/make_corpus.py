#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (small, deterministic)."""
import os
import struct
import zlib

root = os.path.dirname(os.path.abspath(__file__))


def message(dev, msg, body, flags=0):
    return struct.pack('<BIBBB', 0xFE, 8 + len(body), flags, dev, msg) + body


def packed(plain, level=3):
    return struct.pack('>I', len(plain)) + zlib.compress(plain, level)


def write(target, name, data):
    folder = os.path.join(root, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


text = b'terminal status request ' * 60
frames = {
    'header_only': message(1, 10, b''),
    'header_only_flagged': message(26, 2, b'', 1),
    'small': message(24, 3, struct.pack('<i', 0x11223344) + b'\x04\x00\x00\x00a\x00b\x00'),
    'two_in_one': message(1, 5, b'first') + message(2, 3, b'third'),
    'compressed': message(25, 7, packed(text), 1),
    'compressed_empty': message(11, 2, b'\x00\x00\x00\x00', 1),
    'bad_start': b'\x00' + message(1, 1, b''),
    'length_7': b'\xfe\x07\x00\x00\x00\x00\x01\x01',
    'length_huge': b'\xfe\xff\xff\xff\x00\x00\x01\x01',
    'corrupt_compressed': message(11, 2, b'\x00\x00\x04\x00\x78\x9c\x01\x02\x03', 1),
    'bomb': message(11, 2, struct.pack('>I', 16) + zlib.compress(bytes(1000), 3), 1),
}
for name, stream in frames.items():
    # Two bytes of split seed in front of the stream.
    write('fuzz_frames', name, b'\x12\x34' + stream)


def envelope(obj_text):
    return b'\x01' + obj_text


def raw(body):
    return b'\x00' + body


json_seeds = {
    'status_data': envelope(b'{\n    "data": 5,\n    "status": 0\n}\n'),
    'no_status': envelope(b'{"data": {"id": 1, "children": [{"id": 2}]}}'),
    'error_text': envelope(b'{"status": 1001, "data": "no access"}'),
    'status_string': envelope(b'{"status": "0", "data": 2}'),
    'huge_status': envelope(b'{"status": 1e300, "data": "x"}'),
    'array': envelope(b'[1, 2, {"a": [true, null, -0.5]}]'),
    'truncated': envelope(b'{"status": 0, "data": [1,'),
    'raw_block': raw(struct.pack('<i', 2) + b'{}'),
    'raw_negative_count': raw(b'\xff\xff\xff\xff{}'),
    'raw_empty': raw(b''),
    # Names written apart that are one or two to Qt: escapes, surrogates,
    # U+FFFD, an escaped NUL.
    'escaped_names': envelope(b'{"status": 0, "data": {"\\u0061": [1], "\\ud83d\\ude00": [2], '
                              b'"\xef\xbf\xbd": [3], "a\\u0000b": [4], "\\t\\/": [5], '
                              b'"\xed\x9e\xbf": {"\\"": [6], "\xd1\x8f": [7], "\\u044F\\u0000": [8]}}}'),
    # Names that Qt takes for one, though written apart: the check refuses
    # them, so the corpus run fails if it ever lets one through.
    'merged_high_byte_escape': envelope(b'{"\\\x80": [1], "\xed\x9e\xbf\xef\xbf\xbd": [2]}'),
    'merged_lone_surrogate': envelope(b'{"\\ud800": [1], "\xef\xbf\xbd": [2]}'),
    'merged_plain_nul': envelope(b'{"a\x00b": [1], "a\x00c": [2]}'),
    'two_blocks': raw(struct.pack('<i', 13) + b'{"status": 0}' + struct.pack('<i', 2) + b'[]'),
}
for name, data in json_seeds.items():
    write('fuzz_json', name, data)


# Tree replies: records of (uint8 command, uint16 length, JSON text) that a
# hostile server feeds a loading object-tree model, one after another.
def tree_reply(cmd, data, status=0):
    import json
    text = json.dumps({'status': status, 'data': data}, ensure_ascii=False).encode()
    return struct.pack('<BH', cmd, len(text)) + text


def tree_node(node_id, node_type, count=0, title='x', children=None):
    node = {'id': node_id, 'permission': 30, 'owner_id': 1, 'children_count': count, 'title': title,
            'owner_name': 'Демидов', 'desc': '', 'type': node_type}
    if children is not None:
        node['children'] = children
    return node


tree_seeds = {
    'root_then_child': tree_reply(2, tree_node(0, '', children=[tree_node(1, 'org', 2), tree_node(2, 'team')]))
    + tree_reply(2, tree_node(1, 'org', children=[tree_node(3, 'project', 1), tree_node(4, 'project')]))
    + tree_reply(2, tree_node(2, 'team', children=[]))
    + tree_reply(2, tree_node(3, 'project', children=[tree_node(5, 'task')])),
    'error_midway': tree_reply(2, tree_node(0, '', children=[tree_node(1, 'org', 1)]))
    + tree_reply(2, 'Сбой', status=3005) + tree_reply(12, tree_node(0, '')),
    'late_root': tree_reply(2, tree_node(0, '', children=[tree_node(1, 'org', 1)]))
    + tree_reply(2, tree_node(0, '', children=[tree_node(7, 'org', 1)]))
    + tree_reply(2, tree_node(9, 'org', children=[tree_node(8, 'user', 1, children=[tree_node(1, 'org')])])),
}
for name, data in tree_seeds.items():
    write('fuzz_treereplies', name, data)
